/*
 * Refuses every request to switch user, giving the reason in why and returning null.
 */
#include "support/ActingUser.h"

std::unique_ptr<ActingUser> ActingUser::become(const QString &, QString &why)
{
    why = QStringLiteral("folders without the right to read them are made with POSIX permission bits");
    return nullptr;
}

ActingUser::~ActingUser() = default;

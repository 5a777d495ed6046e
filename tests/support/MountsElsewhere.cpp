/*
 * Stands in for mounting on other systems: both factories return null with a reason, so no object
 * needs unmounting.
 */
#include "support/Mounts.h"

std::unique_ptr<TestMount> TestMount::bind(const QString &, const QString &, QString &why)
{
    why = QStringLiteral("bind mounts are made by Linux tests only");
    return nullptr;
}

std::unique_ptr<TestMount> TestMount::tmpfs(const QString &, int, QString &why)
{
    why = QStringLiteral("a tmpfs is made by Linux tests only");
    return nullptr;
}

TestMount::~TestMount() = default;

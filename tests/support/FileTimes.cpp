#include "support/FileTimes.h"

#include <QFile>
#include <QString>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <system_error>

void shiftLastModified(const QString &path, int seconds)
{
    const std::filesystem::path target(QFile::encodeName(path).toStdString());
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(target, error);
    if (!error)
        std::filesystem::last_write_time(target, modified + std::chrono::seconds(seconds), error);
    if (error)
        QTest::qFail(qPrintable(QStringLiteral("cannot shift the time of %1").arg(path)), __FILE__, __LINE__);
}

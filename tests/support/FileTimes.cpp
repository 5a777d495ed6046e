#include "support/FileTimes.h"

#include "support/FileTimeShift.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

void shiftLastModified(const QString &path, int seconds)
{
#ifdef Q_OS_WIN
    const bool shifted = shiftLastWriteTime(QDir::toNativeSeparators(path).toStdWString(), seconds);
#else
    const bool shifted = shiftLastWriteTime(QFile::encodeName(path).toStdString(), seconds);
#endif
    if (!shifted)
        QTest::qFail(qPrintable(QStringLiteral("cannot shift the time of %1").arg(path)), __FILE__, __LINE__);
}

/*
 * Turns a local folder, relative or not, into a cleaned absolute path and, on Windows, into its
 * drive's administrative share.
 */
#include "support/LocalShare.h"

#include <QDir>
#include <QFileInfo>

QString localShareServer(const QString &localFolder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(localFolder).absoluteFilePath());
#ifdef Q_OS_WIN
    // "C:/users/x" becomes "localhost/C$/users/x".
    return QStringLiteral("localhost/") + absolute.left(1).toUpper() + QLatin1Char('$') + absolute.mid(2);
#else
    return absolute;
#endif
}

/*
 * Builds an https address around mirrorHost, which must therefore carry no scheme.
 */
#include "app/DownloadPage.h"

QUrl installerFrameworkDownloadUrl(const QString &mirrorHost)
{
    return QUrl(QStringLiteral("https://") + mirrorHost
                    + QStringLiteral("/qt/archive/qt-installer-framework/4.8.1/"),
                QUrl::TolerantMode);
}

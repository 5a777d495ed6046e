#include "support/Wine.h"

#include <QSettings>
#include <QStringList>

bool runsUnderWine()
{
#ifdef Q_OS_WIN
    // Every wine prefix carries wine's own settings in the registry.
    const QSettings wine(QStringLiteral("HKEY_CURRENT_USER\\Software\\Wine"), QSettings::NativeFormat);
    return !wine.childGroups().isEmpty();
#else
    return false;
#endif
}

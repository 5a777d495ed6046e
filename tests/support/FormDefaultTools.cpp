/*
 * Looks for the default tools and, where the platform permits, creates them for the object's
 * lifetime. The constructor settles readiness once, and the destructor removes a folder if one was
 * recorded.
 */
#include "support/FormDefaultTools.h"

#include "support/Wine.h"
#include "support/WorkingFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QStringList defaultTools{QStringLiteral("C:/Qt/5.15.2/msvc2019_64/bin/windeployqt.exe"),
                               QStringLiteral("C:/Qt/QtIFW-4.8.1/bin/binarycreator.exe")};

bool allExist(const QString &root)
{
    for (const QString &tool : defaultTools) {
        if (!QFileInfo::exists(root.isEmpty() ? tool : root + QLatin1Char('/') + tool))
            return false;
    }
    return true;
}

} // namespace

FormDefaultTools::FormDefaultTools(const QString &workingFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(workingFolder)
    if (allExist(QString())) {
        m_ready = true;
        return;
    }
    // An existing C:/Qt is left alone even under wine, since the destructor deletes the whole
    // folder.
    if (!runsUnderWine() || QFileInfo::exists(QStringLiteral("C:/Qt")))
        return;
    // Recorded before anything is created, so a half-finished attempt is removed too.
    m_madeFolder = QStringLiteral("C:/Qt");
    QStringList relative;
    // Drops the leading "C:/", leaving "Qt/5.15.2/..." to be made below "C:".
    for (const QString &tool : defaultTools)
        relative.append(tool.mid(3));
    m_ready = createEntries(QStringLiteral("C:"), relative) && allExist(QString());
#else
    m_ready = createEntries(workingFolder, defaultTools) && allExist(workingFolder);
#endif
}

FormDefaultTools::~FormDefaultTools()
{
    if (!m_madeFolder.isEmpty())
        QDir(m_madeFolder).removeRecursively();
}

#include "app/ProgramIcon.h"

#include <QDir>
#include <QFileInfo>

QIcon programIcon()
{
    // The resource sits in a static library: without this call the linker
    // leaves it out of the program.
    Q_INIT_RESOURCE(icon);
    // One PNG rendered for each size rather than one scaled by Qt, so that
    // the small ones stay sharp; each file tells its own size.
    QIcon icon;
    for (const QFileInfo &file : QDir(QStringLiteral(":/icon/png")).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    return icon;
}

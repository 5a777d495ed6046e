#include "support/HeadlessRun.h"

#include "support/SampleRelease.h"
#include "tools/GitVersion.h"

#include <QCoreApplication>
#include <QDir>

HeadlessRun::HeadlessRun()
    : m_process(log)
    , m_tools(m_process, log, &cancellation)
{
}

PackagingWorld HeadlessRun::world()
{
    return PackagingWorld{
        log,
        m_tools,
        [this] { return online; },
        [this] { return offline; },
        [] { QCoreApplication::processEvents(); },
        [this](const QString &folder) { return querySourceVersion(folder, log); },
        QDate(2024, 5, 17),
        pluginShareFolder,
        limits,
        hostFoldersOfThisProcess(),
        &cancellation,
        compression,
    };
}

PackagingInputs HeadlessRun::inputsFor(SampleRelease &sample)
{
    return PackagingInputs{sample.tools().qtBinFolder(), sample.tools().qtifwBinFolder(), sample.stagingFolder(),
                           sample.productExecutable(), sample.projectFile()};
}

QStringList HeadlessRun::logLines() const
{
    const QString text = log.lines.join(QLatin1Char('\n'));
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

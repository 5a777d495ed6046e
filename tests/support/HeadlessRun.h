#pragma once

#include "packaging/PackagingInputs.h"
#include "packaging/PackagingWorld.h"
#include "support/CollectingLog.h"
#include "tools/Cancellation.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

class SampleRelease;

// What a packaging run or one of its stages needs around it, without a
// window: a collecting log, the tool process the window uses wired to it,
// the real source-version query, and installer choices and limits a test
// sets.
class HeadlessRun
{
public:
    HeadlessRun();
    HeadlessRun(const HeadlessRun &) = delete;
    HeadlessRun &operator=(const HeadlessRun &) = delete;

    // The world as the window would hand it over, with these members' values.
    PackagingWorld world();

    // The form's values for a run on the sample.
    static PackagingInputs inputsFor(SampleRelease &sample);

    // The log as the console shows it: a tool's output piece of several
    // lines counts as several.
    QStringList logLines() const;

    CollectingLog log;
    bool online = true;
    bool offline = true;
    QString pluginShareFolder;
    ToolLimits limits;
    // Requesting it stops the run as closing the window and answering yes does.
    Cancellation cancellation;
    InstallerCompression compression;

private:
    ToolProcess m_process;
    ToolRunner m_tools;
};

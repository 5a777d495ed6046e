#pragma once

#include "packaging/ToolLimits.h"

#include <QDate>
#include <QString>

#include <functional>

class LogSink;
class ToolRunner;

// Which control the operator should look at after a run that stopped early.
enum class FocusTarget { None, ProductPicker, ProjectPicker, StagingPicker };

// What a run needs from the world around it besides the form's values.
struct PackagingWorld
{
    LogSink &log;
    ToolRunner &tools;
    // The installer choices are read when the run reaches them.
    std::function<bool()> onlineWanted;
    std::function<bool()> offlineWanted;
    // Lets the window repaint and handle input at the run's fixed points.
    std::function<void()> processEvents;
    // The source version of a source tree; empty when it cannot be told.
    std::function<QString(const QString &)> sourceVersion;
    QDate today;
    QString pluginShareFolder;  // empty when no plug-in server is configured
    ToolLimits limits;
};

// What the caller of a run learns from it.
struct PackagingResult
{
    bool uploadReady = false;  // the run reached its end and every tool succeeded
    FocusTarget focus = FocusTarget::None;
};

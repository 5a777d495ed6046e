// A program on the core alone, as a build server would run one: a packaging
// run and an upload with nothing chosen, each reporting its line on
// standard output. It exists so that the build can check that the core
// pulls in neither Qt Gui nor Qt Widgets.

#include "packaging/PackagingRun.h"
#include "publish/KeychainCredentialStore.h"
#include "publish/ReleaseUpload.h"
#include "publish/ShareConnection.h"
#include "tools/GitVersion.h"
#include "tools/LogSink.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

class StandardOutputLog : public LogSink
{
public:
    StandardOutputLog() { m_out.setCodec("UTF-8"); }
    void appendLine(const QString &text) override { m_out << text << '\n' << Qt::flush; }

private:
    QTextStream m_out{stdout};
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    StandardOutputLog log;
    ToolProcess process(log);
    ToolRunner tools(process, log);
    const PackagingWorld world{
        log,
        tools,
        [] { return true; },
        [] { return true; },
        [] { QCoreApplication::processEvents(); },
        [&log](const QString &folder) { return querySourceVersion(folder, log); },
        QDate::currentDate(),
        QString(),
        ToolLimits(),
        HostFolders(),
    };
    runPackaging(PackagingInputs(), world);

    const auto connection = makeShareConnection();
    KeychainCredentialStore credentials;
    uploadRelease(QString(), {QStringLiteral("release-server"), QString(), QString()}, *connection, credentials,
                  log);
    return 0;
}

#include "app/MainWindow.h"
#include "command/ConsoleInterrupt.h"
#include "command/TerminalProgress.h"
#include "settings/AppSettings.h"
#include "support/CompleteRun.h"
#include "packaging/StagingLayout.h"
#include "support/GitRepository.h"
#include "support/RepositoryFixture.h"
#include "support/SmallShare.h"
#include "support/FileTimes.h"
#include "support/FileTree.h"
#include "support/LocalShare.h"
#include "support/SampleRelease.h"
#include "support/CollectingLog.h"
#include "support/SampleWindow.h"
#include "support/ScriptedTool.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#include <sys/types.h>
#endif

namespace {

// A completed run ends with this line. Tests that package without uploading expect it last; once
// --upload is given the upload's own ending follows it, so there the tests look for it anywhere
// among the lines.
const QString finishedLine = QStringLiteral("打包完成,可上传至服务器");

// What one start of the console command gave.
struct CommandResult
{
    // Keeps -1 when the process could not be started. The statuses the tests expect are 0, 1, 2,
    // 3, 64 and 130, so a command that did not start cannot be mistaken for one of them.
    int exitCode = -1;
    // Starts at the crash value, so a test that asks for NormalExit fails when the process never
    // came up, instead of passing on an untouched result.
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QStringList lines;  // standard output, line by line
    QString errors;     // standard error
    // Kept beside the split lines because splitting drops blank lines and line ends. The progress
    // tests compare two runs on these bytes, where a stray carriage return or erase sequence would
    // show.
    QByteArray output;  // standard output as it came
};

// One start of the command with standard error on a pseudo-terminal.
struct TerminalResult
{
    // Keeps -1 when the script program did not start or did not end within its time, which no test
    // takes for a success.
    int exitCode = -1;
    QByteArray output;    // standard output, which went to a file
    QByteArray terminal;  // what the terminal received
};

// Wraps the text in single quotes, inside which a POSIX shell gives no character a meaning except
// the quote itself. An inner quote therefore closes the string, adds an escaped quote and opens it
// again: it's becomes 'it'\''s'. The replacement works on a copy, since QString::replace changes
// the string it is called on.
QString shellQuoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

#ifdef Q_OS_UNIX
// The lines a terminal shows after receiving these bytes, the one the cursor
// is on last: a carriage return goes back to the line's start, ESC [ K
// erases from the cursor to the line's end, a line feed ends the line, and
// any other character is written over what the line holds there.
QStringList screenAfter(const QByteArray &bytes)
{
    // Decoded before the walk, so the cursor counts QChars and not bytes: a Chinese character
    // moves it by one here, though a terminal gives it two columns. That is enough for the
    // question asked of the result, whether anything is left after the last erase.
    const QString text = QString::fromUtf8(bytes);
    QStringList lines;
    QString line;
    int cursor = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character == QLatin1Char('\r')) {
            // Goes back without erasing, as a terminal does. After "abc", a return and "X" the
            // line reads "Xbc", so a shorter text drawn over a longer one leaves its tail visible
            // unless an erase follows.
            cursor = 0;
        } else if (character == QLatin1Char('\n')) {
            lines.append(line);
            line.clear();
            cursor = 0;
        } else if (character == QChar(0x1b) && text.mid(i, 3) == QStringLiteral("\x1b[K")) {
            line.truncate(cursor);
            // The sequence is three characters long: two are skipped here and the loop's own
            // increment takes the third. Without this the "[K" would be written into the line as
            // text.
            i += 2;
        } else {
            // The cursor is at most the line's length: it starts at 0, moves on by one after a
            // character is written or appended, and an erase cuts the line exactly at it. So the
            // line either holds a character to replace or grows by one at its end.
            if (cursor < line.size())
                line[cursor] = character;
            else
                line.append(character);
            ++cursor;
        }
    }
    // Appended even when empty, so the list has at least one entry. A screen with nothing left on
    // it is a list holding one empty string, which is what the progress test compares with.
    lines.append(line);
    return lines;
}
#endif

// Starts the console command in a folder; whileRunning, when given, runs
// with the process once it has started.
CommandResult runCommandIn(const QString &folder, const QStringList &arguments,
                           const std::function<void(QProcess &)> &whileRunning = {},
                           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess command;
    // The tests rely on this folder: settings.ini lies in it, the logs are looked for below it,
    // and relative tool paths are written as seen from it.
    command.setWorkingDirectory(folder);
    command.setProcessEnvironment(environment);
    command.start(QStringLiteral(RELEASE_COMMAND_PATH), arguments);
    // Returned with its starting values when the process does not start within 30 seconds, so the
    // caller's first comparison of the exit code fails rather than this function having to report
    // anything.
    CommandResult result;
    if (!command.waitForStarted(30000))
        return result;
    // Called on the test's own thread, so the wait for the command's end begins after it returns.
    // A callback that holds the command up, by a stop signal or a gate file, has to let it go on
    // before returning; otherwise the wait below runs for its full 120 seconds.
    if (whileRunning)
        whileRunning(command);
    command.waitForFinished(120000);
    result.exitCode = command.exitCode();
    result.exitStatus = command.exitStatus();
    // Taken once into the result, because reading empties the process's buffer. The text and the
    // lines are both derived from these bytes, so the three views describe the same output.
    result.output = command.readAllStandardOutput();
    const QString output = QString::fromUtf8(result.output);
    // Blank lines are dropped, so an index into the lines counts printed text and not line feeds.
    // Tests that compare a whole list therefore do not see an empty line the command may print.
    result.lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Takes off the carriage return that a Windows line end leaves after the split, so that one
    // set of expected texts serves both systems.
    for (QString &line : result.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    result.errors = QString::fromUtf8(command.readAllStandardError());
    return result;
}

// The sample release with the settings.ini a pipeline machine would have:
// the stand-in tool folders, the staging folder, the plug-in server and a
// local folder standing in for the release server.
class CommandFixture
{
public:
    CommandFixture()
        : sample(m_root.filePath(QStringLiteral("sample")))
    {
        shiftLastModified(sample.pluginShareFolder() + QStringLiteral("/build-1"), -3600);
        // The values reach the file at the latest when this object is destroyed at the
        // constructor's end, so settings.ini is complete before a test can start the command or
        // read the file's bytes.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("env/qt"), sample.tools().qtBinFolder());
        settings.setValue(QStringLiteral("env/qtifw"), sample.tools().qtifwBinFolder());
        settings.setValue(QStringLiteral("folder/package"), sample.stagingFolder());
        settings.setValue(pluginServerKey(), sample.pluginServer());
        // "//" + this + "/download" names release-host/download.
        settings.setValue(releaseServerKey(), localShareServer(releaseHost()));
        // Archives made at once end in either order; the tests that compare
        // a run's lines exactly need one order.
        settings.setValue(installerThreadsKey(), 1);
        // The stand-in repogen makes no archives to read back.
        settings.setValue(installerVerifyKey(), false);
    }

    QString settingsPath() const { return sample.folder() + QStringLiteral("/settings.ini"); }
    // The fixture does not create the download folder below it. Tests that upload make it first,
    // which is what puts the share within reach; the test of a share out of reach leaves it out on
    // purpose.
    QString releaseHost() const { return sample.folder() + QStringLiteral("/release-host"); }
    // An uploaded output lands here: installers directly in this folder, the online repository in
    // a further folder of the same name. Hence the doubled part in paths such as
    // repository/repository/Updates.xml.
    QString shareRepository() const { return releaseHost() + QStringLiteral("/download/repository"); }

    // Names the product and the project and leaves tools and staging folder to settings.ini. It
    // returns a fresh list, so a test can append its own options to the result without touching
    // another run's arguments.
    QStringList packageArguments() const
    {
        return {QStringLiteral("package"), QStringLiteral("--product"), sample.productExecutable(),
                QStringLiteral("--project"), sample.projectFile()};
    }

    // Starts the command in the sample's folder; whileRunning, when given,
    // runs with the process once it has started.
    CommandResult run(const QStringList &arguments, const std::function<void(QProcess &)> &whileRunning = {},
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        return runCommandIn(sample.folder(), arguments, whileRunning, environment);
    }

    // Starts the command in the sample's folder inside `script`, which puts
    // it on a pseudo-terminal, with its standard output sent to a file, as
    // `starlingcraft-release ... > release.log` in a terminal does.
    TerminalResult runOnTerminal(const QStringList &arguments)
    {
        // With standard output in a file, standard error is what remains on the pseudo-terminal.
        // That keeps the two streams apart: the file is compared with a piped run and the
        // terminal's bytes are searched for progress.
        const QString outputFile = sample.folder() + QStringLiteral("/terminal-run-output.txt");
        // With exec the command takes the place of the shell that script starts, so no shell is
        // left between them. The -e option then makes script end with the command's own status,
        // which is the one reported below.
        QString command = QStringLiteral("exec ") + shellQuoted(QStringLiteral(RELEASE_COMMAND_PATH));
        for (const QString &argument : arguments)
            command += QLatin1Char(' ') + shellQuoted(argument);
        command += QStringLiteral(" > ") + shellQuoted(outputFile);

        QProcess script;
        script.setWorkingDirectory(sample.folder());
        // Gives script an input that ends at once, so it neither waits for typing nor passes on
        // anything from the terminal the tests may have been started in.
        script.setStandardInputFile(QProcess::nullDevice());
        // The typescript goes nowhere; script's own output is the terminal's.
        script.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                                                command, QStringLiteral("/dev/null")});
        TerminalResult result;
        if (!script.waitForStarted(30000) || !script.waitForFinished(120000))
            return result;
        result.exitCode = script.exitCode();
        result.terminal = script.readAllStandardOutput();
        result.output = FileTree::readFile(outputFile);
        return result;
    }

    // settings.ini as an operator writes it by hand for a pipeline machine,
    // with the sample's plug-in server and release share.
    QString handWrittenSettings(const QString &qt, const QString &qtifw, const QString &staging) const
    {
        // The five texts go in by one call of arg, which replaces the markers in a single pass, so
        // a path that happens to hold "%1" is not expanded again. Comment lines stand between the
        // keys because a hand-written file has them. The thread count is not set here, unlike in
        // the constructor, so tests that use this file look at the last line and not at the exact
        // order.
        return QStringLiteral("; nightly release job\n[env]\nqt=%1\nqtifw=%2\n\n[folder]\n; emptied by every run\n"
                              "package=%3\n\n[plugins]\nserver=%4\n[publish]\nserver=%5\n"
                              "[installer]\n; the stand-in repogen makes no archives to read back\nverify=false\n")
            .arg(qt, qtifw, staging, sample.pluginServer(), localShareServer(releaseHost()));
    }

    // Replaces what the constructor stored. The bytes go in as given, so the caller decides on the
    // encoding and the byte-order mark, and can later compare the file with the same bytes to see
    // that the command left it alone.
    void writeSettings(const QByteArray &bytes) const { FileTree::writeFileAt(settingsPath(), bytes); }

    // A folder of the sample as a path relative to the sample's folder, the
    // working folder of the command, in Windows' form.
    QString relativeWithBackslashes(const QString &path) const
    {
        // Off Windows toNativeSeparators keeps the slashes, so the replacement does the work
        // there: a tool folder tools/qt below the sample becomes tools\qt on both systems. The
        // test then shows that the command reads the Windows form wherever it runs.
        return QDir::toNativeSeparators(QDir(sample.folder()).relativeFilePath(path)).replace(QLatin1Char('/'),
                                                                                          QLatin1Char('\\'));
    }

private:
    // Has to stay declared before sample. Members are made in the order of declaration, and the
    // constructor takes the sample's path from this folder; destruction goes the other way round,
    // so the sample is gone before its folder is deleted. That order is why the private part
    // stands between two public ones.
    QTemporaryDir m_root;

public:
    SampleRelease sample;
};

// The release record a run wrote, read as a pipeline reads it.
QJsonObject readReport(const QString &path)
{
    // Gives an empty object for a file that is missing, unreadable or not a JSON object. A field
    // then reads as its default, so tests that expect false ask with toBool(true): an absent field
    // comes back true and the comparison fails.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// What the record says of every file below output: path, size, SHA-256.
QJsonArray filesAsRecorded(const QString &output)
{
    // Worked out afresh from the bytes on disk, not taken from anything the command says, so it
    // can stand as the expected value for the files a report lists. Array comparison minds the
    // order, which is why the report's list goes through sortedByPath first.
    QJsonArray files;
    for (const QString &file : FileTree::filesBelow(output)) {
        const QByteArray content = FileTree::readFile(output + QLatin1Char('/') + file);
        files.append(QJsonObject{{QStringLiteral("path"), file},
                                 {QStringLiteral("size"), content.size()},
                                 {QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(
                                      content, QCryptographicHash::Sha256).toHex())}});
    }
    return files;
}

// The record's files in the order filesBelow gives.
QJsonArray sortedByPath(const QJsonArray &files)
{
    // The map does the sorting by its keys: entries b.txt and a.txt come out as a.txt and b.txt.
    // Should a record name one path twice, the later entry replaces the earlier, the array gets
    // shorter than the one built from the disk, and the comparison fails.
    QMap<QString, QJsonValue> byPath;
    for (const QJsonValue file : files)
        byPath.insert(file.toObject().value(QStringLiteral("path")).toString(), file);
    QJsonArray sorted;
    for (const QJsonValue &file : byPath)
        sorted.append(file);
    return sorted;
}

// Asks git itself for the commit that the report should name. The line end is trimmed off. Callers
// check hasRealRepository first, since without a repository there is no hash to compare.
QString headOf(const QString &repository)
{
    QProcess git;
    git.setWorkingDirectory(repository);
    git.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    git.waitForFinished(30000);
    return QString::fromLatin1(git.readAllStandardOutput()).trimmed();
}

#ifdef Q_OS_LINUX
// Running, not a zombie waiting for a parent that never reaps it.
bool processIsRunning(qint64 processId)
{
    // An entry that cannot be opened means the process is gone and has been reaped. One that still
    // opens may belong to a zombie, so the state letter has to be looked at as well.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or a closing parenthesis,
    // so the last one in the text is taken. In "17 (a) b) S 1" it is the one after b; two
    // characters further on is the state, here S, and Z would be a zombie.
    const int afterName = text.lastIndexOf(')');
    return afterName >= 0 && text.mid(afterName + 2, 1) != "Z";
}
#endif


// A release share on a local folder and the desks that upload to it, each
// with a staging folder of its own whose output a complete run recorded.
class UploadDesks
{
public:
    UploadDesks()
    {
        // The release folder as a first upload leaves it, so that the lease
        // is an upload's first change of the share.
        QDir().mkpath(shareRepository());
        // An upload on its own needs no tool folders, so the release server is the one value set.
        // The staging folder is given on the command line, which lets several desks share this
        // file.
        QSettings settings(folder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(releaseServerKey(), localShareServer(host()));
    }

    QString folder() const { return m_root.path(); }
    QString host() const { return folder() + QStringLiteral("/release-host"); }
    QString shareRoot() const { return host() + QStringLiteral("/download"); }
    QString shareRepository() const { return shareRoot() + QStringLiteral("/repository"); }
    QString shareIndex() const { return shareRepository() + QStringLiteral("/repository/Updates.xml"); }
    // The release folder as the command names it.
    QString remoteRepository() const
    {
        return QStringLiteral("//") + localShareServer(host()) + QStringLiteral("/download/repository");
    }

    // A staging folder whose output holds an installer and a repository of
    // the components, the product's last.
    QString stage(const QString &name, const QVector<FixtureComponent> &components, const QString &metadataName)
    {
        // Builds the output by hand in place of a packaging run, which makes an upload test
        // quicker and lets it choose version and contents. The components must not be empty, since
        // the last one supplies the version that goes into the installer's name and into the
        // contents.
        const QString staging = folder() + QLatin1Char('/') + name;
        const QString version = components.constLast().version;
        FileTree::writeFileAt(staging + QStringLiteral("/output/installer_") + version + QStringLiteral(".exe"),
                              "installer of " + version.toUtf8());
        writeRepository(staging + QStringLiteral("/output/repository"), components, metadataName,
                        "combined metadata of " + version.toUtf8());
        // Comes after the writes because the upload compares output with this record. A file
        // changed or added later no longer agrees with it, and the upload is refused unless the
        // change comes after its check.
        recordCompleteRun(staging);
        return staging;
    }

    CommandResult upload(const QString &staging, const QStringList &options = {},
                         const std::function<void(QProcess &)> &whileRunning = {},
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        // Desks differ by their staging folder alone: the commands run in the same working folder
        // with the same settings.ini, and so address the same share. The options go behind the
        // staging argument, and the environment is where a share fault is passed in.
        return runCommandIn(folder(), QStringList{QStringLiteral("upload"), QStringLiteral("--staging"), staging} + options,
                            whileRunning, environment);
    }

private:
    QTemporaryDir m_root;
};

QVector<FixtureComponent> productRelease(const QString &version)
{
    // RuntimeEnv the same in every release, byte for byte: nothing of it is
    // written again, and only the product's archives get new names.
    return {{QStringLiteral("RuntimeEnv"), QStringLiteral("1.0"), QByteArray(8 * 1024, 'r'), QByteArray(4 * 1024, 'm')},
            {QStringLiteral("Starlingcraft"), version, QByteArray(4 * 1024, version.back().toLatin1()),
             "product meta " + version.toUtf8()}};
}

#ifdef Q_OS_UNIX
// The command with the share's changes counted below shareFolder: at
// change number `at` it fails, is killed or is stopped, and `fired` is made.
QProcessEnvironment withShareFault(const QString &shareFolder, int at, const QString &kind, const QString &fired)
{
    // Starts from the system's environment, so the command still finds what it needs, and adds the
    // preloaded library with its orders. Changes are counted from 1. The callers put the fired
    // file outside the watched folder, so that it does not turn up among the share's files when
    // their states are compared.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SHARE_FAULTS_PATH));
    environment.insert(QStringLiteral("SHARE_FAULT_UNDER"), shareFolder);
    environment.insert(QStringLiteral("SHARE_FAULT_AT"), QString::number(at));
    environment.insert(QStringLiteral("SHARE_FAULT_KIND"), kind);
    environment.insert(QStringLiteral("SHARE_FAULT_FIRED"), fired);
    return environment;
}

// Waits until the command stopped itself at its fault.
bool waitUntilStopped(const QString &fired)
{
    // Polls for the file the fault leaves behind and gives up after a minute with false, which the
    // callers turn into a failed check. A fault number beyond the upload's last change would end
    // here too, because the file is then never made.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(fired)) {
        if (waited.hasExpired(60000))
            return false;
        QTest::qWait(20);
    }
    // The file's appearance does not yet prove that the process stands still. This short extra
    // wait covers the moment between the two, so that what the test reads next is not changed
    // under its hands.
    QTest::qWait(100);
    return true;
}
#endif

// What an installer finds on the share, read without the tool's own code:
// every archive that Updates.xml names, checked against the SHA-1 stated
// for it. Empty when the repository is readable.
QStringList archivesUnlikeTheirIndex(const QString &repository)
{
    const QString updates = QString::fromUtf8(FileTree::readFile(repository + QStringLiteral("/Updates.xml")));
    // Without this, an index that is missing or empty would name no package and the loop would
    // have nothing to object to. The repository would then be told apart from a sound one only by
    // its missing combined metadata.
    if (updates.isEmpty())
        return {QStringLiteral("Updates.xml missing")};
    QStringList problems;
    const auto sha1Of = [](const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(); };
    // Expects the four elements in this order with nothing but white space between them, which
    // makes the SHA-1 captured the one that belongs to the package just named. The dot does not
    // match a line feed, so a value cannot run on into the next line, and the lazy groups stop at
    // the first closing tag.
    static const QRegularExpression package(QStringLiteral(
        "<Name>(.*?)</Name>\\s*<Version>(.*?)</Version>\\s*<DownloadableArchives>(.*?)</DownloadableArchives>\\s*<SHA1>(.*?)</SHA1>"));
    for (auto match = package.globalMatch(updates); match.hasNext();) {
        const QRegularExpressionMatch component = match.next();
        // The version is a prefix of the file name and not a folder: for Starlingcraft V1.5.2.3.4
        // with content.7z the archive is Starlingcraft/V1.5.2.3.4content.7z. Its metadata is the
        // same prefix followed by meta.7z.
        const QString prefix = repository + QLatin1Char('/') + component.captured(1) + QLatin1Char('/') + component.captured(2);
        const QString archive = prefix + component.captured(3);
        // The payload is checked against the .sha1 file beside it, since the index gives a SHA-1
        // for the metadata archive alone. Existence is asked for separately, so that a missing
        // archive counts as a problem whatever reading it and its checksum gives.
        if (sha1Of(FileTree::readFile(archive)) != FileTree::readFile(archive + QStringLiteral(".sha1")).trimmed()
            || !QFileInfo::exists(archive))
            problems.append(archive);
        if (sha1Of(FileTree::readFile(prefix + QStringLiteral("meta.7z"))) != component.captured(4).toLatin1())
            problems.append(prefix + QStringLiteral("meta.7z"));
    }
    // Looks for the SHA-1 that is directly followed by a metadata name, which tells the combined
    // metadata's hash from those of the packages. The file it names lies at the repository's top,
    // not in a component's folder.
    static const QRegularExpression metadata(QStringLiteral("<SHA1>(\\w+)</SHA1>\\s*<MetadataName>(.*?)</MetadataName>"));
    const QRegularExpressionMatch combined = metadata.match(updates);
    if (!combined.hasMatch()
        || sha1Of(FileTree::readFile(repository + QLatin1Char('/') + combined.captured(2))) != combined.captured(1).toLatin1())
        problems.append(QStringLiteral("combined metadata"));
    return problems;
}

// An upload writes under a name with this ending before a file gets its final one. A match after a
// finished upload is therefore a copy left behind, and the tests expect none even where an earlier
// upload was cut off.
QStringList temporaryCopiesBelow(const QString &folder)
{
    return FileTree::filesBelow(folder).filter(QRegularExpression(QStringLiteral("\\.uploading$")));
}

// Copies file by file, so empty folders are not carried over and the copies get new times. Files
// already in the target stay there; the fault test removes the share first, so that leftovers of
// the previous pass do not mix with the restored state.
void copyTree(const QString &from, const QString &to)
{
    for (const QString &file : FileTree::filesBelow(from))
        FileTree::writeFileAt(to + QLatin1Char('/') + file, FileTree::readFile(from + QLatin1Char('/') + file));
}

// The marker stands for the path of the record beside output, filled in by the test. A cancelled
// run leaves no record, so this refusal is what keeps its half-made output off the server.
const QString noRecordLine = QStringLiteral("上传失败：没有发布记录 %1，output 不是一次完成的打包留下的；请重新打包");

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data
// supplies the rows for the slot of the same name without the ending, which then runs once per row
// and reads the row with QFETCH. A new test has to be declared here to be run at all.
class ReleaseCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void completeRunGivesTheWindowsLinesAndExitsZero();
    void runEndingsGiveTheirExitStatus_data();
    void runEndingsGiveTheirExitStatus();
    void valuesLeftOutComeFromSettingsWhichStayUntouched();
    void compressionLevelComesFromTheSettingsFile();
    void commandLineErrorsGoToStandardErrorWithStatus64_data();
    void commandLineErrorsGoToStandardErrorWithStatus64();
    void helpAndVersionExitZero();
    void interruptStopsTheRunningToolAndStartsNoOther();
    void unwatchingWaitsForAnInterruptUnderWay();
    void aSecondRunOnAStagingFolderInUseIsRefusedAndRemovesNothing();
    void aLockLeftByARunThatCrashedDoesNotBlockTheNext();
    void uploadFollowsACompleteRunWhenAskedFor();
    void uploadAloneTakesTheStagingFoldersOutput();
    void handWrittenSettingsAreReadAsMeant_data();
    void handWrittenSettingsAreReadAsMeant();
    void settingsInTheSystemCodePageAreReadInItOrRefused();
    void closedOutputLetsTheRunAndTheUploadFinish_data();
    void closedOutputLetsTheRunAndTheUploadFinish();
    void reportDescribesACompleteRunAsItsRecordDoes();
    void reportOfARunThatDidNotCompleteClaimsNothing_data();
    void reportOfARunThatDidNotCompleteClaimsNothing();
    void uploadAfterACancelledRunIsRefusedAndTheShareUntouched();
    void uploadAfterAHandEditedOutputIsRefused();
    void uploadOfARepositoryWithAnEmptyArchiveIsRefused();
    void secondUploadOfAnUnchangedReleaseRewritesNothing();
    void fullShareAfterASameNameReplacementGetsItsOwnLine();
    void uploadOfAnEmptyStagingTextIsRefused();
    void failedRunsReportInPlaceOfTheRecordIsNotUploaded();
    void uploadAskedForWithTheRunEndsAsTheUploadDid_data();
    void uploadAskedForWithTheRunEndsAsTheUploadDid();
    void uploadAloneReportsTheRecordItWentBy();
    void reportThatCannotBeWrittenFailsTheCommandAfterItsLastLine();
    void uploadOfAnOutputWithNothingToSendIsRefused();
    void killedRunTakesItsToolAlongAndItsToolsHelperHoldsTheFolder();
    void toolLinesArriveWholeOnStandardOutputAndInTheLogFile();
    void toolLinesArriveWholeInTheWindowsConsole();
    void logThatCannotBeMadeIsSaidOnceAndTheRunGoesOn();
    void statusLineFitsTheTerminal_data();
    void statusLineFitsTheTerminal();
    void progressShowsOnATerminalAndLeavesStandardOutputAsItWas();
    void noProgressWithoutATerminalOrWhenTurnedOff();
    void stagingFolderIsEmptiedOnlyWhenARunLeftIt_data();
    void stagingFolderIsEmptiedOnlyWhenARunLeftIt();
    void aRunStoppedByItsChecksKeepsThePreviousRelease_data();
    void aRunStoppedByItsChecksKeepsThePreviousRelease();
    void settingsAreSaidOnceAtTheStart_data();
    void settingsAreSaidOnceAtTheStart();
    void secondUploadToAShareInUseIsRefusedBeforeItWrites();
    void runAndUploadRefuseEachOtherOnOneStagingFolder();
    void bytesChangedAfterTheCheckAreNotPublished();
    void olderReleaseIsRefusedUnlessAllowed();
    void faultAtAnyChangeOfTheShareLeavesItReadable_data();
    void faultAtAnyChangeOfTheShareLeavesItReadable();
};

// Packages the same sample twice, first through the window and then through the command, and
// expects the same lines in the same order. This is stricter than looking at the last line, and it
// depends on the fixture's single installer thread, because archives made side by side could
// finish in either order.
void ReleaseCommandTest::completeRunGivesTheWindowsLinesAndExitsZero()
{
    CommandFixture fixture;
    QStringList windowLines;
    {
        // The block ends the window before the command starts, so the two runs follow one another
        // on the same staging folder. The lines are copied out first because they go with the
        // window.
        SampleWindow window(fixture.sample);
        window.chooseInstallers(true, true);
        window.package();
        windowLines = window.consoleLines();
    }
    // The window also stored what it ran with; the command reads the same.
    const CommandResult result = fixture.run(fixture.packageArguments());

    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.lines.last(), finishedLine);
    QCOMPARE(result.lines, windowLines);
    QVERIFY(result.errors.isEmpty());
    QVERIFY(QFileInfo::exists(fixture.sample.stagingFolder() + QStringLiteral("/output/offline_installer_")
                              + SampleRelease::versionString()));
}

// Status 1 stands for a step that failed during the run, 2 for a run that a check stopped. The
// markers in braces stand for paths that are not known until the test has made its fixture, or for
// a message that git words itself.
void ReleaseCommandTest::runEndingsGiveTheirExitStatus_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("a tool fails: 1") << QStringLiteral("repogen fails") << 1
                                     << QStringLiteral("打包未完成，失败的步骤：repogen repository");
    QTest::newRow("staging folder refused: 2") << QStringLiteral("staging is the source tree") << 2
                                               << QStringLiteral("打包文件夹不安全，不能清空：{source} 就是源代码文件夹 {source}");
    QTest::newRow("tool missing: 2") << QStringLiteral("no windeployqt") << 2
                                     << QStringLiteral("检查的路径：{qt}/windeployqt.exe");
    QTest::newRow("no product chosen: 2") << QStringLiteral("no product") << 2
                                          << QStringLiteral("请先选择Starlingcraft.exe");
    // Git's own reason comes last.
    QTest::newRow("no version: 2") << QStringLiteral("no repository") << 2 << QStringLiteral("{git}");
}

void ReleaseCommandTest::runEndingsGiveTheirExitStatus()
{
    QFETCH(QString, situation);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);

    CommandFixture fixture;
    QStringList arguments = fixture.packageArguments();
    const QString source = fixture.sample.sourceTree();
    if (situation == QLatin1String("repogen fails"))
        fixture.sample.tools().setMode(QStringLiteral("repogen"), QStringLiteral("exit 3"));
    else if (situation == QLatin1String("staging is the source tree"))
        arguments << QStringLiteral("--staging") << source;
    else if (situation == QLatin1String("no windeployqt"))
        fixture.sample.tools().remove(QStringLiteral("windeployqt.exe"));
    else if (situation == QLatin1String("no product"))
        arguments = QStringList{QStringLiteral("package"), QStringLiteral("--project"), fixture.sample.projectFile()};
    else if (situation == QLatin1String("no repository"))
        QDir(source + QStringLiteral("/.git")).removeRecursively();
    // Listed after the situation has been set up, so the test's own changes to the tree are not
    // counted against the command. The list matters most where the staging folder is the source
    // tree: had the command emptied it, files would be missing here.
    const QStringList sourceBefore = FileTree::filesBelow(source);

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(!result.lines.isEmpty());
    QString expectedLast = QString(lastLine).replace(QStringLiteral("{source}"), source);
    // A missing tool gives two lines, the complaint and then the path that was looked at. The path
    // is the last line, so the complaint is checked one before it, at size minus 2.
    if (expectedLast.contains(QStringLiteral("{qt}"))) {
        // The tool check names the path it looked at in the system's own form.
        expectedLast = QDir::toNativeSeparators(
            expectedLast.replace(QStringLiteral("{qt}"), fixture.sample.tools().qtBinFolder()));
        QCOMPARE(result.lines.value(result.lines.size() - 2), QStringLiteral("Qt windeployqt.exe 不存在，请设置QT bin目录"));
    }
    if (expectedLast == QLatin1String("{git}")) {
        QCOMPARE(result.lines.value(result.lines.size() - 2), QStringLiteral("获取源代码版本失败"));
        // The wording of git's error is looked at only when the sample was made with a real
        // repository. Otherwise the failed version lookup is still checked through the line before
        // and through the exit code.
        if (fixture.sample.hasRealRepository())
            QVERIFY2(result.lines.last().startsWith(QStringLiteral("fatal: ")), qPrintable(result.lines.last()));
    } else {
        QCOMPARE(result.lines.last(), expectedLast);
    }
    if (situation != QLatin1String("no repository"))
        QCOMPARE(FileTree::filesBelow(source), sourceBefore);
}

void ReleaseCommandTest::valuesLeftOutComeFromSettingsWhichStayUntouched()
{
    CommandFixture fixture;
    const QString otherStaging = fixture.sample.folder() + QStringLiteral("/other-staging");
    // Kept as bytes, so that a rewrite which keeps the values but changes order, spacing or line
    // ends would still be noticed. Options on the command line hold for the one run and are not to
    // be stored.
    const QByteArray settingsBefore = FileTree::readFile(fixture.settingsPath());

    const CommandResult result = fixture.run(fixture.packageArguments()
                                             << QStringLiteral("--staging") << otherStaging
                                             << QStringLiteral("--no-online"));

    QCOMPARE(result.exitCode, 0);
    QCOMPARE(FileTree::readFile(fixture.settingsPath()), settingsBefore);
    QVERIFY(QFileInfo::exists(otherStaging + QStringLiteral("/output/offline_installer_")
                              + SampleRelease::versionString()));
    QVERIFY(!QFileInfo::exists(otherStaging + QStringLiteral("/output/repository")));
    // The staging folder named in settings.ini was never made, which shows that --staging took its
    // place completely and was not merely used in addition.
    QVERIFY(!QFileInfo::exists(fixture.sample.stagingFolder()));
    // The tools came from settings.ini.
    QCOMPARE(fixture.sample.tools().calls(QStringLiteral("windeployqt.exe")).size(), 1);
}

void ReleaseCommandTest::compressionLevelComesFromTheSettingsFile()
{
    CommandFixture fixture;
    {
        // The inner block destroys the settings object before the run, which writes the value to
        // disk. Left open until the test's end, the command could still read the file without it.
        QSettings settings(fixture.settingsPath(), QSettings::IniFormat);
        settings.setValue(installerCompressionKey(), QStringLiteral("1"));
    }

    const CommandResult result = fixture.run(fixture.packageArguments());

    QCOMPARE(result.exitCode, 0);
    const QVector<StandInCall> repositories = fixture.sample.tools().calls(QStringLiteral("repogen"));
    QCOMPARE(repositories.size(), 1);
    QCOMPARE(repositories.first().arguments,
             (QStringList{QStringLiteral("-v"), QStringLiteral("--update-new-components"), QStringLiteral("--ac"),
                          QStringLiteral("1"), QStringLiteral("-p"), QStringLiteral("packages"),
                          QStringLiteral("output/repository")}));
    const QVector<StandInCall> installers = fixture.sample.tools().calls(QStringLiteral("binarycreator.exe"));
    QCOMPARE(installers.size(), 2);
    for (const StandInCall &call : installers) {
        // A missing option gives indexOf -1 and so 0 here, which the next check rejects. With --ac
        // found at index 3, for instance, the level is expected at index 4. Adding one first lets
        // a single number serve for both the check and the lookup.
        const int levelAt = call.arguments.indexOf(QStringLiteral("--ac")) + 1;
        QVERIFY2(levelAt > 0, qPrintable(call.arguments.join(QLatin1Char(' '))));
        QCOMPARE(call.arguments.value(levelAt), QStringLiteral("1"));
    }
}

// These command lines are wrong in themselves, so they are turned down before settings, tools or
// folders matter. Repeated options and contradictory flags belong here too: the command does not
// pick one of two staging folders on its own.
void ReleaseCommandTest::commandLineErrorsGoToStandardErrorWithStatus64_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no action") << QStringList();
    QTest::newRow("unknown action") << QStringList{QStringLiteral("publish")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("package"), QStringLiteral("--fast")};
    QTest::newRow("option without its value") << QStringList{QStringLiteral("package"), QStringLiteral("--product")};
    QTest::newRow("two actions") << QStringList{QStringLiteral("package"), QStringLiteral("upload")};
    QTest::newRow("a packaging option to upload")
        << QStringList{QStringLiteral("upload"), QStringLiteral("--no-offline")};
    QTest::newRow("an option with a value twice")
        << QStringList{QStringLiteral("package"), QStringLiteral("--staging"), QStringLiteral("a"),
                       QStringLiteral("--staging"), QStringLiteral("b")};
    QTest::newRow("a flag twice") << QStringList{QStringLiteral("package"), QStringLiteral("--upload"),
                                                 QStringLiteral("--upload")};
    QTest::newRow("both installers turned off")
        << QStringList{QStringLiteral("package"), QStringLiteral("--no-online"), QStringLiteral("--no-offline")};
}

void ReleaseCommandTest::commandLineErrorsGoToStandardErrorWithStatus64()
{
    QFETCH(QStringList, arguments);
    CommandFixture fixture;

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, 64);
    // Standard output has to stay empty, so that a pipeline which captures it does not take a
    // usage text for the lines of a run. The explanation goes to standard error, and the missing
    // staging folder shows that no run was begun.
    QCOMPARE(result.lines, QStringList());
    QVERIFY(result.errors.contains(QStringLiteral("starlingcraft-release package")));
    QVERIFY(!QFileInfo::exists(fixture.sample.stagingFolder()));
}

void ReleaseCommandTest::helpAndVersionExitZero()
{
    CommandFixture fixture;
    const CommandResult help = fixture.run({QStringLiteral("--help")});
    const CommandResult version = fixture.run({QStringLiteral("--version")});

    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.lines.join(QLatin1Char('\n')).contains(QStringLiteral("--no-offline")));
    QCOMPARE(version.exitCode, 0);
    // The version comes from the build's own definition, so this follows a version change without
    // an edit. The comparison covers the whole output: one line, with nothing before or after it.
    QCOMPARE(version.lines, QStringList{QStringLiteral("starlingcraft-release ") + QStringLiteral(RELEASE_ASSISTANT_VERSION)});
}

void ReleaseCommandTest::interruptStopsTheRunningToolAndStartsNoOther()
{
#ifndef Q_OS_UNIX
    QSKIP("sends SIGINT; the console control handler cannot be reached from a test on this system");
#else
    CommandFixture fixture;
    StandInTools &tools = fixture.sample.tools();
    // A tool that hangs cannot end the step by itself, so the end of the run has to come from the
    // interrupt.
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("hang"));

    const CommandResult result = fixture.run(fixture.packageArguments(), [&](QProcess &command) {
        // A recorded call proves that the tool has been started, so the signal arrives in the
        // middle of a step. Sent earlier, it might reach the command before it watches for
        // interrupts at all.
        QTRY_VERIFY_WITH_TIMEOUT(!tools.calls(QStringLiteral("windeployqt.exe")).isEmpty(), 30000);
        ::kill(static_cast<pid_t>(command.processId()), SIGINT);
    });

    // A normal exit with 130, which is 128 plus SIGINT's number 2, shows that the command caught
    // the signal and wound up by itself. Dying of the signal would give a crash exit and no line
    // about the cancelled run.
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 130);
    QCOMPARE(result.lines.last(), QStringLiteral("打包已取消"));
    QVERIFY(!result.lines.join(QLatin1Char('\n')).contains(QStringLiteral("timed out")));
    // These tools belong to later steps, so a recorded call would mean that the run had gone on
    // after the interrupt.
    for (const char *tool : {"robocopy", "repogen", "binarycreator.exe"})
        QVERIFY2(tools.calls(QLatin1String(tool)).isEmpty(), tool);
#endif
}

void ReleaseCommandTest::unwatchingWaitsForAnInterruptUnderWay()
{
#ifndef Q_OS_UNIX
    QSKIP("raises SIGINT; the console control handler cannot be reached from a test on this system");
#else
    // The interrupt is held inside its call until the command has stopped
    // watching, as if the thread had been descheduled there; the command's
    // end must not get past the watch while the call still runs, since the
    // call refers to the command on the stack being left.
    std::mutex guard;
    // Both flags and this condition are used under guard. The call and the ending thread tell each
    // other through them how far they are, so the order of events does not hang on sleeps. The
    // result of the call is atomic because it is read at the end without the lock.
    std::condition_variable changed;
    bool callUnderWay = false;
    bool unwatched = false;
    std::atomic_bool unwatchedDuringTheCall{false};
    watchConsoleInterrupts([&] {
        // Waiting on the condition gives guard up, so the ending thread can set its flag
        // meanwhile. If giving up the watch waits for this call, the second passes, the flag is
        // still false and false is stored. If it came back early, the flag is set within that
        // second and true is stored.
        std::unique_lock<std::mutex> lock(guard);
        callUnderWay = true;
        changed.notify_all();
        // A mended watch keeps the command waiting, so this gives up after a
        // while; one that does not wait is seen to come back meanwhile.
        changed.wait_for(lock, std::chrono::seconds(1), [&] { return unwatched; });
        unwatchedDuringTheCall = unwatched;
        callUnderWay = false;
    });
    // Sends the signal to this process itself. The call need not have begun when raise returns,
    // which is why the block below waits until the callback says that it is under way.
    QCOMPARE(::raise(SIGINT), 0);
    {
        std::unique_lock<std::mutex> lock(guard);
        // The condition is tested before waiting as well as after waking, so a notice sent before
        // this thread got here is not lost. The lock is released at the block's end, before the
        // other thread needs it.
        QVERIFY(changed.wait_for(lock, std::chrono::seconds(30), [&] { return callUnderWay; }));
    }
    // Plays the part of the command's end. Handing over an empty callback gives up the watch, and
    // the flag is set after that returns, so the flag says exactly that the watch let go. The lock
    // is taken afterwards; holding it across the first line would keep the callback from
    // finishing.
    std::thread commandEnd([&] {
        watchConsoleInterrupts({});
        const std::lock_guard<std::mutex> lock(guard);
        unwatched = true;
        changed.notify_all();
    });
    // Joined before the flags are judged and before the locals it refers to go out of scope.
    commandEnd.join();

    QVERIFY2(!unwatchedDuringTheCall, "the watch was given up while the interrupt was still being delivered");
    const std::lock_guard<std::mutex> lock(guard);
    QVERIFY(!callUnderWay);
#endif
}

void ReleaseCommandTest::aSecondRunOnAStagingFolderInUseIsRefusedAndRemovesNothing()
{
    CommandFixture fixture;
    StandInTools &tools = fixture.sample.tools();
    const QString gate = fixture.sample.folder() + QStringLiteral("/gate");
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("until ") + gate);
    const QString staging = fixture.sample.stagingFolder();

    CommandResult second;
    QStringList stagingWhileTheFirstRuns;
    const CommandResult first = fixture.run(fixture.packageArguments(), [&](QProcess &) {
        QTRY_VERIFY_WITH_TIMEOUT(!tools.calls(QStringLiteral("windeployqt.exe")).isEmpty(), 30000);
        stagingWhileTheFirstRuns = FileTree::filesBelow(staging);
        // Runs to its end inside the first run's callback, so both commands exist at the same
        // time. The list of files is taken before it and compared after it, and the gate is opened
        // last; opened earlier, the first run would add files of its own in between.
        second = fixture.run(fixture.packageArguments());
        QCOMPARE(FileTree::filesBelow(staging), stagingWhileTheFirstRuns);
        FileTree::writeFileAt(gate);
    });

    QCOMPARE(second.exitCode, 2);
    QCOMPARE(second.lines, QStringList{QStringLiteral("打包文件夹正在被另一个打包使用：") + staging});
    // Makes sure there was something to lose: the first run had already laid out its packages when
    // the second was refused, so an unchanged list does not just mean an empty folder.
    QVERIFY(stagingWhileTheFirstRuns.contains(QStringLiteral("packages/Starlingcraft/meta/package.xml")));
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.lines.last(), finishedLine);
    QCOMPARE(tools.calls(QStringLiteral("windeployqt.exe")).size(), 1);
}

void ReleaseCommandTest::aLockLeftByARunThatCrashedDoesNotBlockTheNext()
{
    CommandFixture fixture;
    StandInTools &tools = fixture.sample.tools();
    const QString gate = fixture.sample.folder() + QStringLiteral("/gate");
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("until ") + gate);

    const CommandResult crashed = fixture.run(fixture.packageArguments(), [&](QProcess &command) {
        QTRY_VERIFY_WITH_TIMEOUT(!tools.calls(QStringLiteral("windeployqt.exe")).isEmpty(), 30000);
        // Killing leaves the command no chance to tidy up, so whatever marks the staging folder as
        // in use stays as it was at that moment. The next run has to recognise that its owner is
        // gone.
        command.kill();
    });
    QCOMPARE(crashed.exitStatus, QProcess::CrashExit);
    // Lets a stand-in that outlived the command end.
    FileTree::writeFileAt(gate);
    tools.setMode(QStringLiteral("windeployqt.exe"), QString());

    const CommandResult next = fixture.run(fixture.packageArguments());

    QCOMPARE(next.exitCode, 0);
    QCOMPARE(next.lines.last(), finishedLine);
}

void ReleaseCommandTest::uploadFollowsACompleteRunWhenAskedFor()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));

    const CommandResult result = fixture.run(fixture.packageArguments() << QStringLiteral("--upload"));

    QCOMPARE(result.exitCode, 0);
    // Looked for anywhere among the lines, because with --upload the lines of the copying and the
    // upload's own ending come after the packaging's.
    QVERIFY(result.lines.contains(finishedLine));
    QCOMPARE(result.lines.last(), QStringLiteral("上传完成"));
    QVERIFY(QFileInfo::exists(fixture.shareRepository() + QStringLiteral("/repository/Updates.xml")));
    QVERIFY(QFileInfo::exists(fixture.shareRepository() + QStringLiteral("/online_installer_")
                              + SampleRelease::versionString()));
}

void ReleaseCommandTest::uploadAloneTakesTheStagingFoldersOutput()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    // The output holds an installer and no online repository, and it is still uploaded: the
    // repository is not a condition for an upload. The record has to be made after the file, since
    // it describes what lies in output.
    FileTree::writeFile(fixture.sample.stagingFolder(), QStringLiteral("output/offline_installer_V1.5.9"), "ready");
    QVERIFY(recordCompleteRun(fixture.sample.stagingFolder()));

    const CommandResult uploaded = fixture.run({QStringLiteral("upload")});
    const CommandResult nothing =
        fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), fixture.sample.folder() + "/empty"});
    fixture.sample.tools().setMode(QStringLiteral("repogen"), QStringLiteral("exit 3"));
    // Asks for an upload behind a run whose repogen fails. The status stays that of the failed run
    // and the upload's success line is missing, although the share is within reach and took an
    // upload just before.
    const CommandResult failedRun = fixture.run(fixture.packageArguments() << QStringLiteral("--upload"));

    QCOMPARE(uploaded.exitCode, 0);
    QCOMPARE(FileTree::readFile(fixture.shareRepository() + QStringLiteral("/offline_installer_V1.5.9")),
             QByteArray("ready"));
    QCOMPARE(nothing.exitCode, 2);
    // No upload after a run that did not complete.
    QCOMPARE(failedRun.exitCode, 1);
    QVERIFY(!failedRun.lines.contains(QStringLiteral("上传完成")));
}

// The rows hold what a person's editor puts into such a file. In an INI file read by QSettings a
// semicolon begins a comment and a comma makes a list, so the first row's folder name would be cut
// or split if the command read it that way. The staging name is checked by where the installer
// ends up.
void ReleaseCommandTest::handWrittenSettingsAreReadAsMeant_data()
{
    QTest::addColumn<QString>("encoding");   // "utf-8" or "utf-8 bom"
    QTest::addColumn<QString>("tools");      // "absolute", "relative" or "command line"
    QTest::addColumn<QString>("stagingName");

    QTest::newRow("UTF-8 without a byte-order mark, ';' and ',' in a Chinese staging folder")
        << "utf-8" << "absolute" << QStringLiteral("打包 目录;old,x");
    QTest::newRow("UTF-8 with a byte-order mark") << "utf-8 bom" << "absolute" << QStringLiteral("打包 目录");
    QTest::newRow("Notepad's Unicode: UTF-16 little endian with its mark")
        << "utf-16le bom" << "absolute" << QStringLiteral("打包 目录");
    QTest::newRow("Notepad's Unicode big endian") << "utf-16be bom" << "absolute" << QStringLiteral("打包 目录");
    QTest::newRow("relative tool folders with backslashes, single and doubled")
        << "utf-8" << "relative" << QStringLiteral("staging");
    QTest::newRow("relative tool folders on the command line")
        << "utf-8" << "command line" << QStringLiteral("staging");
}

void ReleaseCommandTest::handWrittenSettingsAreReadAsMeant()
{
    QFETCH(QString, encoding);
    QFETCH(QString, tools);
    QFETCH(QString, stagingName);

    CommandFixture fixture;
    StandInTools &standIns = fixture.sample.tools();
    const QString staging = fixture.sample.folder() + QLatin1Char('/') + stagingName;
    QStringList arguments = fixture.packageArguments();
    QString qt = standIns.qtBinFolder();
    QString qtifw = standIns.qtifwBinFolder();
    // One folder gets single backslashes and the other doubled ones, as in tools\qt and
    // tools\\ifw, because people write both. They have to lead to the same kind of path, with no
    // backslash taken for the start of an escape.
    if (tools == QLatin1String("relative")) {
        qt = fixture.relativeWithBackslashes(qt);
        qtifw = fixture.relativeWithBackslashes(qtifw).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    } else if (tools == QLatin1String("command line")) {
        arguments << QStringLiteral("--qt") << fixture.relativeWithBackslashes(qt) << QStringLiteral("--qtifw")
                  << fixture.relativeWithBackslashes(qtifw);
        // With the options given, the file names folders that do not exist. The run can then
        // succeed only if the command line wins over settings.ini.
        qt = QStringLiteral("nowhere");
        qtifw = QStringLiteral("nowhere");
    }
    QByteArray bytes = fixture.handWrittenSettings(qt, qtifw, staging).toUtf8();
    if (encoding == QLatin1String("utf-8 bom"))
        bytes.prepend("\xEF\xBB\xBF");
    if (encoding.startsWith(QLatin1String("utf-16"))) {
        // The mark once, as Notepad writes it.
        const bool little = encoding == QLatin1String("utf-16le bom");
        const QString text = fixture.handWrittenSettings(qt, qtifw, staging);
        // Tells the codec to write no byte-order mark of its own. The mark is put in front by hand
        // below, and two of them would leave one as a stray character before the first line.
        QTextCodec::ConverterState withoutMark(QTextCodec::IgnoreHeader);
        bytes = QByteArray(little ? "\xFF\xFE" : "\xFE\xFF")
            + QTextCodec::codecForName(little ? "UTF-16LE" : "UTF-16BE")
                  ->fromUnicode(text.constData(), text.size(), &withoutMark);
    }
    fixture.writeSettings(bytes);

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.lines.last(), finishedLine);
    QVERIFY(QFileInfo::exists(staging + QStringLiteral("/output/offline_installer_") + SampleRelease::versionString()));
    // The tools started were the ones the check found.
    QCOMPARE(standIns.calls(QStringLiteral("windeployqt.exe")).size(), 1);
    QCOMPARE(standIns.calls(QStringLiteral("repogen")).size(), 1);
    // The file is unchanged byte for byte, so its comments, its mark and its encoding survived the
    // run. A command that stored its settings again would have rewritten them.
    QCOMPARE(FileTree::readFile(fixture.settingsPath()), bytes);
}

void ReleaseCommandTest::settingsInTheSystemCodePageAreReadInItOrRefused()
{
    QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    if (!gbk)
        QSKIP("this Qt has no GBK codec");
    CommandFixture fixture;
    const QString staging = fixture.sample.folder() + QStringLiteral("/打包 目录");
    const QString text = fixture.handWrittenSettings(fixture.sample.tools().qtBinFolder(),
                                                     fixture.sample.tools().qtifwBinFolder(), staging);
    // The same text as a hand-written file, but in GBK and without any mark, so nothing in the
    // bytes says which encoding they are in. The command has to tell by trying.
    const QByteArray bytes = gbk->fromUnicode(text);
    fixture.writeSettings(bytes);
    // The command runs on this machine, in this machine's code page: GBK on
    // a Chinese Windows gives the folder above, a Western one another name
    // for the same bytes, and a UTF-8 one nothing the tool could trust.
    QTextCodec *const local = QTextCodec::codecForLocale();
    // 106 is the number that IANA's character set registry gives to UTF-8. On such a machine the
    // code page offers no second reading: the bytes are not valid UTF-8, and the command is
    // expected to refuse the file instead of using a garbled folder name.
    const bool refused = local->mibEnum() == 106;
    // Decodes the bytes in the local code page and encodes them again. If the result differs, that
    // code page has no faithful reading of the file and the expected folder name below could not
    // be worked out.
    if (!refused && local->fromUnicode(local->toUnicode(bytes)) != bytes)
        QSKIP(qPrintable(QStringLiteral("the system's code page (%1) does not hold these bytes")
                             .arg(QString::fromLatin1(local->name()))));
    // The folder name as the command will see it: the GBK bytes read in this machine's code page.
    // Where that is GBK it is the original name; elsewhere it is a different name made of the same
    // bytes, and the installer is looked for there.
    const QString stagingInLocalCodePage = local->toUnicode(gbk->fromUnicode(staging));

    const CommandResult result = fixture.run(fixture.packageArguments());

    QCOMPARE(FileTree::readFile(fixture.settingsPath()), bytes);
    if (refused) {
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.lines,
                 QStringList{QStringLiteral("设置文件既不是UTF-8编码，也不能按本机的系统代码页读取，未使用：%1")
                                 .arg(QDir::toNativeSeparators(fixture.settingsPath()))});
        // A refused file must not lead to a run with default values, so neither the folder from
        // the text nor the sample's own staging folder may exist.
        QVERIFY(!QFileInfo::exists(staging));
        QVERIFY(!QFileInfo::exists(fixture.sample.stagingFolder()));
        return;
    }
    QCOMPARE(result.exitCode, 0);
    QVERIFY(QFileInfo::exists(stagingInLocalCodePage + QStringLiteral("/output/offline_installer_")
                              + SampleRelease::versionString()));
}

// The readers differ in how the pipe comes about: a shell pipeline as typed by a user, or two
// processes joined by QProcess without a shell. The second also works where no bash or head is at
// hand.
void ReleaseCommandTest::closedOutputLetsTheRunAndTheUploadFinish_data()
{
    QTest::addColumn<QString>("reader");
#ifdef Q_OS_UNIX
    QTest::newRow("| head -1") << "head -1";
#endif
    QTest::newRow("a reader that leaves after the first line") << "first line";
}

void ReleaseCommandTest::closedOutputLetsTheRunAndTheUploadFinish()
{
    QFETCH(QString, reader);

    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    StandInTools &tools = fixture.sample.tools();
    // The first lines are out long before the deployment tool is done, so
    // every line after it meets a pipe nobody reads any more.
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("sleep 1500"));
    const QStringList arguments = fixture.packageArguments() << QStringLiteral("--upload");

    QProcess command;
    QProcess firstLine;
    for (QProcess *process : {&command, &firstLine})
        process->setWorkingDirectory(fixture.sample.folder());
    if (reader == QLatin1String("head -1")) {
        // Bash takes the first word after its script as $0 and the others as "$@", so the
        // command's path and arguments arrive without being quoted by hand. A pipeline's status is
        // normally that of its last part; PIPESTATUS[0] picks the command's instead of head's.
        firstLine.start(QStringLiteral("bash"),
                        QStringList{QStringLiteral("-c"),
                                    QStringLiteral("\"$0\" \"$@\" | head -1; exit \"${PIPESTATUS[0]}\""),
                                    QStringLiteral(RELEASE_COMMAND_PATH)}
                            + arguments);
        QVERIFY(firstLine.waitForFinished(120000));
        QCOMPARE(firstLine.exitStatus(), QProcess::NormalExit);
        // bash gives the command's own status; a death by SIGPIPE is 141.
        QCOMPARE(firstLine.exitCode(), 0);
    } else {
        const QString readerPath =
            installScriptedTool(fixture.sample.folder(), QStringLiteral("first-line"), "line\n");
        QVERIFY(!readerPath.isEmpty());
        // Has to be set before the command starts, because the pipe between the two is laid at the
        // start. The reader is started first, so that it is ready when the first line comes.
        command.setStandardOutputProcess(&firstLine);
        firstLine.start(readerPath, QStringList());
        QVERIFY(firstLine.waitForStarted(30000));
        command.start(QStringLiteral(RELEASE_COMMAND_PATH), arguments);
        QVERIFY(command.waitForFinished(120000));
        QVERIFY(firstLine.waitForFinished(30000));
        QCOMPARE(command.exitStatus(), QProcess::NormalExit);
        QCOMPARE(command.exitCode(), 0);
    }
    const QString shown = QString::fromUtf8(firstLine.readAllStandardOutput()).trimmed();

    // Something was shown, and it was a single line, which proves that the reader left early and
    // that the rest of the run really wrote to a closed pipe. Without this check the test could
    // pass with a reader that took everything.
    QVERIFY(!shown.isEmpty());
    QVERIFY2(!shown.contains(QLatin1Char('\n')), qPrintable(shown));
    // The run went on past the deployment tool to its installers, and the
    // upload after it.
    QCOMPARE(tools.calls(QStringLiteral("binarycreator.exe")).size(), 2);
    QVERIFY(QFileInfo::exists(fixture.sample.stagingFolder() + QStringLiteral("/output/offline_installer_")
                              + SampleRelease::versionString()));
    QVERIFY(QFileInfo::exists(fixture.shareRepository() + QStringLiteral("/repository/Updates.xml")));
    QVERIFY(QFileInfo::exists(fixture.shareRepository() + QStringLiteral("/online_installer_")
                              + SampleRelease::versionString()));
}

void ReleaseCommandTest::reportDescribesACompleteRunAsItsRecordDoes()
{
    CommandFixture fixture;
    {
        QSettings settings(fixture.settingsPath(), QSettings::IniFormat);
        settings.setValue(installerCompressionKey(), QStringLiteral("1"));
    }
    const QString reportPath = fixture.sample.folder() + QStringLiteral("/reports/nightly.json");
    // One second is taken off because the report's time has whole seconds. A run that begins and
    // ends within 12:00:00.700 to 12:00:00.900 is recorded as 12:00:00, which would otherwise lie
    // before its own start.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    const CommandResult result = fixture.run(fixture.packageArguments() << QStringLiteral("--report") << reportPath);

    QCOMPARE(result.exitCode, 0);
    const StagingLayout layout(fixture.sample.stagingFolder());
    // The report is the record the run left beside output, byte for byte.
    QCOMPARE(FileTree::readFile(reportPath), FileTree::readFile(layout.record));
    const QJsonObject report = readReport(reportPath);
    QCOMPARE(report.value(QStringLiteral("record")).toString(), QStringLiteral("Starlingcraft release record"));
    QCOMPARE(report.value(QStringLiteral("format")).toInt(), 1);
    QCOMPARE(report.value(QStringLiteral("complete")).toBool(), true);
    QCOMPARE(report.value(QStringLiteral("ending")).toString(), QStringLiteral("completed"));
    QCOMPARE(report.value(QStringLiteral("endingLine")).toString(), finishedLine);
    QCOMPARE(report.value(QStringLiteral("failedSteps")).toArray(), QJsonArray());
    QCOMPARE(report.value(QStringLiteral("version")).toString(), SampleRelease::versionString());
    // The sample's git tag as it stands, while version holds the full release version made for the
    // product. The report carries both.
    QCOMPARE(report.value(QStringLiteral("sourceVersion")).toString(), QStringLiteral("2.3.4"));
    QCOMPARE(report.value(QStringLiteral("releaseDate")).toString(), QDate::currentDate().toString(Qt::ISODate));
    const QDateTime finished =
        QDateTime::fromString(report.value(QStringLiteral("finished")).toString(), Qt::ISODate);
    QVERIFY2(finished >= before && finished <= QDateTime::currentDateTime(),
             qPrintable(report.value(QStringLiteral("finished")).toString()));
    // The commit is compared when the sample has a repository that git can read. Without one the
    // field must be null, which says openly that there is no commit instead of giving an empty
    // text.
    if (fixture.sample.hasRealRepository())
        QCOMPARE(report.value(QStringLiteral("sourceCommit")).toString(), headOf(fixture.sample.sourceTree()));
    else
        QVERIFY(report.value(QStringLiteral("sourceCommit")).isNull());
    QCOMPARE(report.value(QStringLiteral("sourceTree")).toString(), fixture.sample.sourceTree());
    QCOMPARE(report.value(QStringLiteral("product")).toString(), fixture.sample.productExecutable());
    QCOMPARE(report.value(QStringLiteral("stagingFolder")).toString(), layout.root);
    // Compression was stored as the text "1" and has to come back as a number, since QJsonObject's
    // comparison tells the two apart. Comparing the whole object also catches an option that is
    // added or missing.
    QCOMPARE(report.value(QStringLiteral("options")).toObject(),
             (QJsonObject{{QStringLiteral("online"), true},
                          {QStringLiteral("offline"), true},
                          {QStringLiteral("compression"), 1}}));
    const QJsonArray files = report.value(QStringLiteral("files")).toArray();
    // The two installers, their checksums and the repository's index.
    QCOMPARE(files.size(), 4);
    // Path, size and SHA-256 are compared with values worked out from the files themselves, so the
    // report cannot agree with itself alone.
    QCOMPARE(sortedByPath(files), filesAsRecorded(layout.output));
}

// The last column tells two kinds of ending apart. After a failed tool there is an output, and the
// report lists what it holds; where a check stopped the run nothing was built, and version and
// files are null.
void ReleaseCommandTest::reportOfARunThatDidNotCompleteClaimsNothing_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("endingLine");
    QTest::addColumn<QStringList>("failedSteps");
    QTest::addColumn<bool>("filesListed");

    QTest::newRow("a tool failed") << QStringLiteral("repogen fails") << 1 << QStringLiteral("steps-failed")
                                   << QStringLiteral("打包未完成，失败的步骤：repogen repository")
                                   << QStringList{QStringLiteral("repogen repository")} << true;
    QTest::newRow("a check stopped it") << QStringLiteral("staging is the source tree") << 2
                                        << QStringLiteral("stopped")
                                        << QStringLiteral("打包文件夹不安全，不能清空：{source} 就是源代码文件夹 {source}")
                                        << QStringList() << false;
    QTest::newRow("a tool missing before the run") << QStringLiteral("no windeployqt") << 2
                                                   << QStringLiteral("stopped")
                                                   << QStringLiteral("检查的路径：{qt}/windeployqt.exe") << QStringList()
                                                   << false;
}

void ReleaseCommandTest::reportOfARunThatDidNotCompleteClaimsNothing()
{
    QFETCH(QString, situation);
    QFETCH(int, exitCode);
    QFETCH(QString, ending);
    QFETCH(QString, endingLine);
    QFETCH(QStringList, failedSteps);
    QFETCH(bool, filesListed);

    CommandFixture fixture;
    const QString reportPath = fixture.sample.folder() + QStringLiteral("/report.json");
    QStringList arguments = fixture.packageArguments() << QStringLiteral("--report") << reportPath;
    if (situation == QLatin1String("repogen fails"))
        fixture.sample.tools().setMode(QStringLiteral("repogen"), QStringLiteral("exit 3"));
    else if (situation == QLatin1String("staging is the source tree"))
        arguments << QStringLiteral("--staging") << fixture.sample.sourceTree();
    else if (situation == QLatin1String("no windeployqt"))
        fixture.sample.tools().remove(QStringLiteral("windeployqt.exe"));

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, exitCode);
    endingLine.replace(QStringLiteral("{source}"), fixture.sample.sourceTree());
    if (endingLine.contains(QStringLiteral("{qt}")))
        endingLine = QDir::toNativeSeparators(endingLine.replace(QStringLiteral("{qt}"), fixture.sample.tools().qtBinFolder()));
    QCOMPARE(result.lines.last(), endingLine);
    const QJsonObject report = readReport(reportPath);
    // The default is true on purpose: a report that is missing or lacks the field reads as true
    // and fails here, so the test passes only for a field that plainly says false.
    QCOMPARE(report.value(QStringLiteral("complete")).toBool(true), false);
    QCOMPARE(report.value(QStringLiteral("ending")).toString(), ending);
    QCOMPARE(report.value(QStringLiteral("endingLine")).toString(), endingLine);
    QCOMPARE(report.value(QStringLiteral("failedSteps")).toVariant().toStringList(), failedSteps);
    QCOMPARE(report.value(QStringLiteral("product")).toString(), fixture.sample.productExecutable());
    // The layout of the folder named in settings.ini. In the row that points --staging at the
    // source tree nothing is built in it, which fits the missing record checked at the end.
    const StagingLayout layout(fixture.sample.stagingFolder());
    if (filesListed) {
        QCOMPARE(report.value(QStringLiteral("version")).toString(), SampleRelease::versionString());
        QCOMPARE(sortedByPath(report.value(QStringLiteral("files")).toArray()), filesAsRecorded(layout.output));
    } else {
        QVERIFY(report.value(QStringLiteral("version")).isNull());
        QVERIFY(report.value(QStringLiteral("files")).isNull());
    }
    // Nothing in the staging folder vouches for a release.
    QVERIFY(!QFileInfo::exists(layout.record));
}

void ReleaseCommandTest::uploadAfterACancelledRunIsRefusedAndTheShareUntouched()
{
#ifndef Q_OS_UNIX
    QSKIP("sends SIGINT; the console control handler cannot be reached from a test on this system");
#else
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    // Puts a complete release on the share first. The second run then has the same version, so an
    // upload of its leftovers would replace good files, and the states taken next would show it.
    QCOMPARE(fixture.run(fixture.packageArguments() << QStringLiteral("--upload")).exitCode, 0);
    const FileStates published = fileStatesBelow(fixture.shareRepository());
    QVERIFY(!published.isEmpty());

    // The next run of the same version, stopped while repogen compresses.
    StandInTools &tools = fixture.sample.tools();
    tools.setMode(QStringLiteral("repogen"), QStringLiteral("hang"));
    const QString reportPath = fixture.sample.folder() + QStringLiteral("/cancelled.json");
    const CommandResult cancelled =
        fixture.run(fixture.packageArguments() << QStringLiteral("--report") << reportPath, [&](QProcess &command) {
            QTRY_VERIFY_WITH_TIMEOUT(tools.calls(QStringLiteral("repogen")).size() == 2, 30000);
            ::kill(static_cast<pid_t>(command.processId()), SIGINT);
        });
    QCOMPARE(cancelled.exitCode, 130);
    const QJsonObject report = readReport(reportPath);
    QCOMPARE(report.value(QStringLiteral("ending")).toString(), QStringLiteral("cancelled"));
    QCOMPARE(report.value(QStringLiteral("endingLine")).toString(), QStringLiteral("打包已取消"));
    QCOMPARE(report.value(QStringLiteral("complete")).toBool(true), false);

    const CommandResult upload = fixture.run({QStringLiteral("upload")});

    QCOMPARE(upload.exitCode, 2);
    // The whole output is this one line, so the refusal comes before any copying. The record of
    // the first run must not be there any more, otherwise it would vouch for files it does not
    // describe.
    QCOMPARE(upload.lines, QStringList{noRecordLine.arg(StagingLayout(fixture.sample.stagingFolder()).record)});
    QCOMPARE(fileStatesBelow(fixture.shareRepository()), published);
#endif
}

void ReleaseCommandTest::uploadAfterAHandEditedOutputIsRefused()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    QCOMPARE(fixture.run(fixture.packageArguments()).exitCode, 0);
    const StagingLayout layout(fixture.sample.stagingFolder());
    const QString installer = layout.output + QStringLiteral("/online_installer_") + SampleRelease::versionString();
    // Changes one file after the run has recorded it. The record's hash and size are then out of
    // date, as they would be after a repair made by hand.
    FileTree::writeFileAt(installer, "installer\nwith a line added by hand\n");

    const CommandResult upload = fixture.run({QStringLiteral("upload")});

    QCOMPARE(upload.exitCode, 2);
    // First the changed file by name, then the count and the record it was compared with. An
    // operator learns which file to look at, and the missing share folder below shows that nothing
    // was sent, not even the files that still agree.
    QCOMPARE(upload.lines,
             QStringList({QStringLiteral("打包完成后被改动：") + installer,
                          QStringLiteral("上传失败：output 中有 1 个文件与发布记录 %1 不一致，请重新打包").arg(layout.record)}));
    QVERIFY(!QFileInfo::exists(fixture.shareRepository()));
}

void ReleaseCommandTest::uploadOfARepositoryWithAnEmptyArchiveIsRefused()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    const QString staging = fixture.sample.folder() + QStringLiteral("/copied-staging");
    const QString repository = staging + QStringLiteral("/output/repository");
    writeRepository(repository, nextReleaseComponents(), nextMetadataName(), "combined metadata");
    // repogen stopped while compressing; the record says so as well, as
    // a record written over such an output would.
    const QString archive = repository + QStringLiteral("/Starlingcraft/V1.5.2.3.4content.7z");
    FileTree::writeFileAt(archive, QByteArray());
    // Recorded after the archive was emptied, so output and record agree and the comparison
    // between them has nothing to object to. The refusal therefore has to come from checking the
    // repository against its own Updates.xml.
    QVERIFY(recordCompleteRun(staging));

    const CommandResult upload = fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), staging});

    QCOMPARE(upload.exitCode, 2);
    QCOMPARE(upload.lines,
             QStringList{QStringLiteral("上传失败：在线仓库中的 %1 与 Updates.xml 不符：文件是空的").arg(archive)});
    QVERIFY(!QFileInfo::exists(fixture.shareRepository()));
}

void ReleaseCommandTest::secondUploadOfAnUnchangedReleaseRewritesNothing()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    QCOMPARE(fixture.run(fixture.packageArguments() << QStringLiteral("--upload")).exitCode, 0);
    // Files are given an older time before their states are taken, so that a file written again by
    // the second upload would stand out by its newer time, even if its bytes were the same.
    ageFilesBelow(fixture.shareRepository());
    const FileStates published = fileStatesBelow(fixture.shareRepository());

    const CommandResult upload = fixture.run({QStringLiteral("upload")});

    QCOMPARE(upload.exitCode, 0);
    const QString output = StagingLayout(fixture.sample.stagingFolder()).output;
    const QString version = SampleRelease::versionString();
    // The installers and their checksums come first and Updates.xml last. Clients go by that
    // index, so files it may point to have to be in place before it. An unchanged file is still
    // named, so the log shows that it was looked at.
    QCOMPARE(upload.lines, QStringList({QStringLiteral("copy %1/offline_installer_%2 unchanged").arg(output, version),
                                        QStringLiteral("copy %1/online_installer_%2 unchanged").arg(output, version),
                                        QStringLiteral("copy %1/SHA256SUMS.txt unchanged").arg(output),
                                        QStringLiteral("copy %1/repository/Updates.xml unchanged").arg(output),
                                        QStringLiteral("上传完成")}));
    QCOMPARE(fileStatesBelow(fixture.shareRepository()), published);
}

void ReleaseCommandTest::fullShareAfterASameNameReplacementGetsItsOwnLine()
{
    CommandFixture fixture;
    const QString shareRoot = fixture.releaseHost() + QStringLiteral("/download");
    // A file system of its own with one mebibyte, mounted where the share's download folder is
    // expected, so that running out of space is real. Mounting needs rights the test may not have,
    // and the test is then skipped with the reason.
    SmallShare small(shareRoot, 1024 * 1024);
    if (!small.mounted())
        QSKIP(qPrintable(QStringLiteral("no small file system to fill: %1").arg(small.failure())));
    const QString shareIndex = fixture.shareRepository() + QStringLiteral("/repository/Updates.xml");
    writeRepository(fixture.shareRepository() + QStringLiteral("/repository"), previousReleaseComponents(),
                    previousMetadataName(), "previous metadata");
    const QByteArray previousIndex = FileTree::readFile(shareIndex);
    const QString staging = fixture.sample.folder() + QStringLiteral("/next-staging");
    writeRepository(staging + QStringLiteral("/output/repository"), nextReleaseComponents(), nextMetadataName(),
                    "next metadata");
    QVERIFY(recordCompleteRun(staging));
    // Done after the previous release lies on the share and right before the upload, so the free
    // space is what the next release meets. Writing anything to the share in between would shift
    // the point at which it runs out.
    QVERIFY(small.leaveFree(freeBytesForTheNextRelease));

    const CommandResult upload = fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), staging});

    QCOMPARE(upload.exitCode, 1);
    // Only the end is compared: the copy that failed, marked with 0, and then the line that names
    // the full share as the reason. Without the second an operator would see a failed copy and not
    // know why.
    QCOMPARE(upload.lines.mid(upload.lines.size() - 2),
             QStringList({QStringLiteral("copy %1/output/repository/RuntimeEnv/1.0meta.7z 0").arg(staging),
                          lineOfTheFullShare()}));
    // The index still describes the previous release. Since it is replaced after the files it
    // names, an upload that fails on the way leaves clients with the old index.
    QCOMPARE(FileTree::readFile(shareIndex), previousIndex);
}

void ReleaseCommandTest::uploadOfAnEmptyStagingTextIsRefused()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    // The working folder's own output, which an empty text would name.
    FileTree::writeFile(fixture.sample.folder(), QStringLiteral("output/stray_installer.exe"), "stray");
    // The working folder's output gets a valid record as well. If an empty text were read as the
    // current folder, the upload would find nothing wrong and publish the stray file, so the
    // refusal has to come from the empty text itself.
    QVERIFY(recordCompleteRun(fixture.sample.folder()));

    const CommandResult upload = fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), QString()});

    QCOMPARE(upload.exitCode, 2);
    QCOMPARE(upload.lines, QStringList{QStringLiteral("请先设置打包文件夹")});
    QVERIFY(!QFileInfo::exists(fixture.shareRepository()));
}

void ReleaseCommandTest::failedRunsReportInPlaceOfTheRecordIsNotUploaded()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    fixture.sample.tools().setMode(QStringLiteral("repogen"), QStringLiteral("exit 3"));
    // The report is sent to the very path where the record of a complete run is kept. The failed
    // run thus leaves a file there, and the upload has to read what it says instead of being
    // content that it exists.
    const QString record = StagingLayout(fixture.sample.stagingFolder()).record;
    QCOMPARE(fixture.run(fixture.packageArguments() << QStringLiteral("--report") << record).exitCode, 1);

    const CommandResult upload = fixture.run({QStringLiteral("upload")});

    QCOMPARE(upload.exitCode, 2);
    // The line repeats the ending that the file holds, in brackets, so that the operator sees
    // which step failed without searching the earlier log.
    QCOMPARE(upload.lines,
             QStringList{QStringLiteral("上传失败：发布记录 %1 记下的打包没有完成（打包未完成，失败的步骤：repogen repository），请重新打包")
                             .arg(record)});
    QVERIFY(!QFileInfo::exists(fixture.shareRepository()));
}

// Status 3 is kept for a release that was packaged but not uploaded, so a pipeline can upload
// again without building again. When the run itself did not complete, its own status 1 or 2
// stands, and the outcome says that the upload was skipped.
void ReleaseCommandTest::uploadAskedForWithTheRunEndsAsTheUploadDid_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLineStart");
    QTest::addColumn<QString>("runEnding");
    QTest::addColumn<QString>("uploadOutcome");

    QTest::newRow("packaged and uploaded: 0") << QStringLiteral("share reachable") << 0 << QStringLiteral("上传完成")
                                              << QStringLiteral("completed") << QStringLiteral("uploaded");
    // Off Windows a share that is not mounted cannot be connected to.
    QTest::newRow("packaged, share out of reach: 3")
        << QStringLiteral("share out of reach") << 3 << QStringLiteral("无法连接 ") << QStringLiteral("completed")
        << QStringLiteral("connection-refused");
    QTest::newRow("a tool failed, nothing uploaded: 1")
        << QStringLiteral("repogen fails") << 1 << QStringLiteral("未上传：打包没有完成")
        << QStringLiteral("steps-failed") << QStringLiteral("skipped");
    QTest::newRow("a check stopped the run, nothing uploaded: 2")
        << QStringLiteral("staging is the source tree") << 2 << QStringLiteral("未上传：打包没有完成")
        << QStringLiteral("stopped") << QStringLiteral("skipped");
    QTest::newRow("a tool missing before the run, nothing uploaded: 2")
        << QStringLiteral("no windeployqt") << 2 << QStringLiteral("未上传：打包没有完成") << QStringLiteral("stopped")
        << QStringLiteral("skipped");
}

void ReleaseCommandTest::uploadAskedForWithTheRunEndsAsTheUploadDid()
{
    QFETCH(QString, situation);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLineStart);
    QFETCH(QString, runEnding);
    QFETCH(QString, uploadOutcome);

    CommandFixture fixture;
    const QString reportPath = fixture.sample.folder() + QStringLiteral("/report.json");
    QStringList arguments = fixture.packageArguments() << QStringLiteral("--upload") << QStringLiteral("--report")
                                                       << reportPath;
    // Leaving the download folder out is what puts the share out of reach in that one row. In the
    // other rows it exists, so a missing upload there has to come from the run's ending.
    if (situation != QLatin1String("share out of reach"))
        QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    if (situation == QLatin1String("repogen fails"))
        fixture.sample.tools().setMode(QStringLiteral("repogen"), QStringLiteral("exit 3"));
    else if (situation == QLatin1String("staging is the source tree"))
        arguments << QStringLiteral("--staging") << fixture.sample.sourceTree();
    else if (situation == QLatin1String("no windeployqt"))
        fixture.sample.tools().remove(QStringLiteral("windeployqt.exe"));

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, exitCode);
    // Compared by its beginning, since the line about a failed connection goes on with the
    // server's name, which differs from one test folder to the next.
    QVERIFY2(result.lines.last().startsWith(lastLineStart), qPrintable(result.lines.last()));
    QVERIFY(result.errors.isEmpty());
    const QJsonObject report = readReport(reportPath);
    QCOMPARE(report.value(QStringLiteral("format")).toInt(), 1);
    QCOMPARE(report.value(QStringLiteral("ending")).toString(), runEnding);
    const QJsonObject upload = report.value(QStringLiteral("upload")).toObject();
    QCOMPARE(upload.value(QStringLiteral("outcome")).toString(), uploadOutcome);
    QCOMPARE(upload.value(QStringLiteral("endingLine")).toString(), result.lines.last());
    // Whatever became of the upload, the record the upload goes by is the
    // run's alone.
    const QString record = StagingLayout(fixture.sample.stagingFolder()).record;
    if (runEnding == QLatin1String("completed"))
        QVERIFY(readReport(record).value(QStringLiteral("upload")).isNull());
    else
        QVERIFY(!QFileInfo::exists(record));
    // The index is on the share exactly when the report says uploaded. Written as one comparison,
    // this catches both a claimed upload without files and files sent although the report says
    // otherwise.
    QCOMPARE(QFileInfo::exists(fixture.shareRepository() + QStringLiteral("/repository/Updates.xml")),
             uploadOutcome == QLatin1String("uploaded"));
}

void ReleaseCommandTest::uploadAloneReportsTheRecordItWentBy()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    QCOMPARE(fixture.run(fixture.packageArguments()).exitCode, 0);
    const QString reportPath = fixture.sample.folder() + QStringLiteral("/upload.json");
    const QString refusedPath = fixture.sample.folder() + QStringLiteral("/refused.json");
    const QString elsewhere = fixture.sample.folder() + QStringLiteral("/never-packaged");
    // An output that holds a file but has no record beside it, so the refused upload has no
    // release to report on. Its report still has to be written, with the reason under upload.
    FileTree::writeFile(elsewhere, QStringLiteral("output/stray.exe"), "stray");

    const CommandResult uploaded =
        fixture.run({QStringLiteral("upload"), QStringLiteral("--report"), reportPath});
    const CommandResult refused = fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), elsewhere,
                                               QStringLiteral("--report"), refusedPath});

    QCOMPARE(uploaded.exitCode, 0);
    const QJsonObject report = readReport(reportPath);
    QCOMPARE(report.value(QStringLiteral("complete")).toBool(), true);
    QCOMPARE(report.value(QStringLiteral("version")).toString(), SampleRelease::versionString());
    // Both installers, Updates.xml and the installers' checksums.
    QCOMPARE(report.value(QStringLiteral("files")).toArray().size(), 4);
    // The whole object is compared, so the upload part has exactly these two fields. The rest of
    // the report is the record of the run that made the output, extended by what became of the
    // upload.
    QCOMPARE(report.value(QStringLiteral("upload")).toObject(),
             (QJsonObject{{QStringLiteral("outcome"), QStringLiteral("uploaded")},
                          {QStringLiteral("endingLine"), QStringLiteral("上传完成")}}));

    QCOMPARE(refused.exitCode, 2);
    const QJsonObject refusal = readReport(refusedPath);
    QCOMPARE(refusal.value(QStringLiteral("complete")).toBool(true), false);
    QVERIFY(refusal.value(QStringLiteral("files")).isNull());
    QCOMPARE(refusal.value(QStringLiteral("upload")).toObject(),
             (QJsonObject{{QStringLiteral("outcome"), QStringLiteral("refused")},
                          {QStringLiteral("endingLine"), refused.lines.last()}}));
}

void ReleaseCommandTest::reportThatCannotBeWrittenFailsTheCommandAfterItsLastLine()
{
    CommandFixture fixture;
    // A file where the report's folder should be.
    const QString blocker = fixture.sample.folder() + QStringLiteral("/reports");
    // A plain file with the folder's name keeps the folder from being made on every system and for
    // every user, root included, which taking away write permission would not do.
    FileTree::writeFileAt(blocker, "not a folder");
    const QString reportPath = blocker + QStringLiteral("/nightly.json");

    const CommandResult result = fixture.run(fixture.packageArguments() << QStringLiteral("--report") << reportPath);

    // The run succeeded but the report asked for is missing, so the status must not be 0: a
    // pipeline would go on to read a file that is not there. The message goes to standard error,
    // which keeps the run's ending as the last line of standard output.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.lines.last(), finishedLine);
    QCOMPARE(result.errors.trimmed(), QStringLiteral("无法写入打包报告：") + reportPath);
    // The run itself completed: its record is there for an upload.
    QVERIFY(QFileInfo::exists(StagingLayout(fixture.sample.stagingFolder()).record));
}

void ReleaseCommandTest::uploadOfAnOutputWithNothingToSendIsRefused()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    const QString staging = fixture.sample.folder() + QStringLiteral("/empty-release");
    const StagingLayout layout(staging);
    // What an output holds that the upload never sends: a name without a dot.
    FileTree::writeFileAt(layout.output + QStringLiteral("/README"), "no dot");
    // The record agrees with output, so the upload gets past that check, and the refusal is about
    // having nothing to send. Ending with success here would look like a published release.
    QVERIFY(recordCompleteRun(staging));

    const CommandResult upload = fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), staging});

    QCOMPARE(upload.exitCode, 2);
    QCOMPARE(upload.lines, QStringList{QStringLiteral("上传失败：没有可上传的文件 ") + layout.output});
    QVERIFY(!QFileInfo::exists(fixture.shareRepository()));
}

void ReleaseCommandTest::killedRunTakesItsToolAlongAndItsToolsHelperHoldsTheFolder()
{
#ifndef Q_OS_LINUX
    QSKIP("the parent-death signal is Linux's; Windows ends a killed run's tools through its job object");
#else
    CommandFixture fixture;
    StandInTools &tools = fixture.sample.tools();
    const QString pidFile = fixture.sample.folder() + QStringLiteral("/family.pid");
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("family ") + pidFile);
    const QString staging = fixture.sample.stagingFolder();

    qint64 tool = 0;
    qint64 helper = 0;
    const CommandResult killed = fixture.run(fixture.packageArguments(), [&](QProcess &command) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), 30000);
        const QStringList ids = QString::fromLatin1(FileTree::readFile(pidFile)).split(QLatin1Char(' '));
        tool = ids.value(0).toLongLong();
        helper = ids.value(1).trimmed().toLongLong();
        ::kill(static_cast<pid_t>(command.processId()), SIGKILL);
    });
    QCOMPARE(killed.exitStatus, QProcess::CrashExit);
    QVERIFY(tool > 0 && helper > 0);
    // The tool goes with the command; what it started stays in its group.
    QTRY_VERIFY_WITH_TIMEOUT(!processIsRunning(tool), 10000);
    // The tool has ended but its helper has not, so a process from the killed run could still
    // write into the staging folder. That is the state the next run has to notice.
    QVERIFY(processIsRunning(helper));
    const QStringList stagingWhileTheHelperRuns = FileTree::filesBelow(staging);
    tools.setMode(QStringLiteral("windeployqt.exe"), QString());

    // Expected to be refused while the helper lives. The tool's number is also the number of its
    // process group, so the negative number sent to kill next reaches the helper, although the
    // tool itself has already ended. After that a further run must go through.
    const CommandResult whileTheHelperRuns = fixture.run(fixture.packageArguments());
    ::kill(-static_cast<pid_t>(tool), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!processIsRunning(helper), 10000);
    const CommandResult afterwards = fixture.run(fixture.packageArguments());

    QCOMPARE(whileTheHelperRuns.exitCode, 2);
    // The message names the tool's number, not the helper's, because that is the one the group
    // goes by. An operator can use it to find what is still running.
    QCOMPARE(whileTheHelperRuns.lines,
             QStringList{QStringLiteral("上次打包启动的工具仍在运行（进程 %1），打包文件夹暂时不能使用：%2").arg(tool).arg(staging)});
    QCOMPARE(stagingWhileTheHelperRuns.contains(QStringLiteral("packages/Starlingcraft/meta/package.xml")), true);
    QCOMPARE(afterwards.exitCode, 0);
    QCOMPARE(afterwards.lines.last(), finishedLine);
#endif
}

void ReleaseCommandTest::toolLinesArriveWholeOnStandardOutputAndInTheLogFile()
{
    CommandFixture fixture;
#ifdef Q_OS_WIN
    // Wine passes a pipe's bytes on a good deal slower than Windows: as
    // many lines as the command takes there in the fixture's time.
    constexpr int count = 30000;
#else
    // Enough lines that the output cannot fit into one read or one pipe buffer, so lines do get
    // cut between reads and have to be put together again.
    constexpr int count = 300000;
#endif
    // In place of the deployment tool: many lines at once, in writes that
    // end inside a line.
    const QString qtBin = fixture.sample.tools().qtBinFolder();
    QVERIFY(!installScriptedTool(qtBin, QStringLiteral("windeployqt.exe"),
                                 "lines " + QByteArray::number(count) + " deployed file\nout no line end")
                 .isEmpty());

    const CommandResult result = fixture.run(fixture.packageArguments());

    // Finds the first line by its full text and expects the others right behind it, line i+1 at
    // position first + i. A lost, doubled, split or foreign line shifts the numbers, so it is
    // noticed at the place where it happens. The comparison is done by hand so that the message
    // can name that place.
    const auto checkWhole = [](const QStringList &lines, const QString &where) {
        const int first = lines.indexOf(QStringLiteral("deployed file 1"));
        QVERIFY2(first >= 0, qPrintable(where));
        for (int i = 0; i < count; ++i) {
            const QString expected = QStringLiteral("deployed file %1").arg(i + 1);
            if (lines.value(first + i) != expected)
                QFAIL(qPrintable(QStringLiteral("%1: line %2 is \"%3\", not \"%4\"")
                                     .arg(where).arg(first + i).arg(lines.value(first + i), expected)));
        }
        // A last line without its line end is still one line, before the
        // step's own.
        QCOMPARE(lines.value(first + count), QStringLiteral("no line end"));
    };
    checkWhole(result.lines, QStringLiteral("standard output"));
    const QStringList logs = QDir(fixture.sample.folder() + QStringLiteral("/logs"))
                                 .entryList({QStringLiteral("*-package.log")}, QDir::Files, QDir::Name);
    QCOMPARE(logs.size(), 1);
    // Unlike the command's lines, blank lines are kept here, so the fixed positions checked below
    // are real line numbers of the file. Carriage returns are taken out, so the Windows form gives
    // the same lines.
    const QStringList logLines =
        QString::fromUtf8(FileTree::readFile(fixture.sample.folder() + QStringLiteral("/logs/") + logs.first()))
            .remove(QLatin1Char('\r'))
            .split(QLatin1Char('\n'));
    checkWhole(logLines, QStringLiteral("log file"));
    // The log says what made it before the run's first line.
    QCOMPARE(logLines.value(0), QStringLiteral("Starlingcraft发布助手 " RELEASE_ASSISTANT_VERSION));
    // The command line and the two paths after it are there so that a log can be understood
    // without knowing how the run was started. Only the beginning and the end of this line are
    // compared, because the program's own path stands between.
    QVERIFY(logLines.value(1).startsWith(QStringLiteral("命令行：")));
    QVERIFY(logLines.value(1).endsWith(QStringLiteral(" package --product ") + fixture.sample.productExecutable()
                                       + QStringLiteral(" --project ") + fixture.sample.projectFile()));
    QCOMPARE(logLines.value(2), QStringLiteral("工作文件夹：") + fixture.sample.folder());
    QCOMPARE(logLines.value(3), QStringLiteral("设置文件：") + fixture.settingsPath());
    QVERIFY(logLines.contains(QStringLiteral("打包文件夹：") + fixture.sample.stagingFolder()));
    QVERIFY(logLines.contains(QStringLiteral("设置 publish/server = ") + localShareServer(fixture.releaseHost())));
}

void ReleaseCommandTest::toolLinesArriveWholeInTheWindowsConsole()
{
    CommandFixture fixture;
    // Fewer than the console keeps, so that every one of them is there.
    constexpr int count = 20000;
    QVERIFY(!installScriptedTool(fixture.sample.tools().qtBinFolder(), QStringLiteral("windeployqt.exe"),
                                 "lines " + QByteArray::number(count) + " deployed file\n")
                 .isEmpty());
    QStringList console;
    {
        SampleWindow window(fixture.sample);
        window.package();
        // Copied before the window goes, and compared as a whole afterwards in the same way as the
        // command's output: consecutive numbers from the first line on.
        console = window.consoleLines();
    }

    const int first = console.indexOf(QStringLiteral("deployed file 1"));
    QVERIFY(first >= 0);
    for (int i = 0; i < count; ++i) {
        const QString expected = QStringLiteral("deployed file %1").arg(i + 1);
        if (console.value(first + i) != expected)
            QFAIL(qPrintable(QStringLiteral("console line %1 is \"%2\", not \"%3\"")
                                 .arg(first + i).arg(console.value(first + i), expected)));
    }
    const QStringList logs = QDir(fixture.sample.folder() + QStringLiteral("/logs"))
                                 .entryList({QStringLiteral("*-package.log")}, QDir::Files, QDir::Name);
    QCOMPARE(logs.size(), 1);
    const QStringList logLines =
        QString::fromUtf8(FileTree::readFile(fixture.sample.folder() + QStringLiteral("/logs/") + logs.first()))
            .remove(QLatin1Char('\r'))
            .split(QLatin1Char('\n'));
    // A window has no command line to quote, so the log's second line says that the run was
    // started from one. The product's path, which the command's log has in its arguments, gets a
    // line of its own here.
    QCOMPARE(logLines.value(1), QStringLiteral("启动方式：窗口"));
    QVERIFY(logLines.contains(QStringLiteral("Starlingcraft.exe：") + fixture.sample.productExecutable()));
}

void ReleaseCommandTest::logThatCannotBeMadeIsSaidOnceAndTheRunGoesOn()
{
    CommandFixture fixture;
    // A file where the logs folder should be.
    FileTree::writeFileAt(fixture.sample.folder() + QStringLiteral("/logs"), "not a folder");

    const CommandResult result = fixture.run(fixture.packageArguments());

    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.lines.last(), finishedLine);
    const QString said =
        QStringLiteral("无法写入日志文件：") + QDir::toNativeSeparators(fixture.sample.folder() + QStringLiteral("/logs/"));
    const QStringList about = result.lines.filter(QStringLiteral("无法写入日志文件："));
    QCOMPARE(about.size(), 1);
    // Start and end are compared, because the part of the name between the folder and
    // "-package.log" differs from run to run. The line must be the first one and appear once, so
    // the run does not complain again with each line it fails to log.
    QVERIFY2(about.first().startsWith(said) && about.first().endsWith(QStringLiteral("-package.log")),
             qPrintable(about.first()));
    QCOMPARE(result.lines.first(), about.first());
}

void ReleaseCommandTest::statusLineFitsTheTerminal_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("text");

    // 42 of 100 gives 42%, and 12400 ms give 0:12, since a begun second is not counted. In the
    // next row 999 of 1000 is 99.9% and is cut to 99%, not rounded up to a finished stage.
    QTest::newRow("a counted stage") << QStringLiteral("复制安装模板") << qint64(42) << qint64(100) << qint64(12400) << 80
                                     << QStringLiteral("复制安装模板  42%  0:12");
    QTest::newRow("never 100% before the end") << QStringLiteral("上传") << qint64(999) << qint64(1000) << qint64(0) << 80
                                               << QStringLiteral("上传  99%  0:00");
    // With a total of 0 there is nothing to divide by, and the stage counts as done: 100%. A total
    // of -1 in the rows below means that the amount is unknown, so the percentage is left out and
    // the time stands alone.
    QTest::newRow("a stage of nothing") << QStringLiteral("清空打包文件夹") << qint64(0) << qint64(0) << qint64(0) << 80
                                        << QStringLiteral("清空打包文件夹  100%  0:00");
    QTest::newRow("a tool") << QStringLiteral("windeployqt") << qint64(0) << qint64(-1) << qint64(185000) << 80
                            << QStringLiteral("windeployqt  3:05");
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds. From an hour on the minutes are padded to
    // two digits; below that they are not, as in 3:05 for 185 seconds.
    QTest::newRow("past an hour") << QStringLiteral("repogen repository") << qint64(0) << qint64(-1) << qint64(3723000)
                                  << 80 << QStringLiteral("repogen repository  1:02:03");
    // A width of 0 stands for unknown, and the text is then given in full instead of being cut
    // down to nothing.
    QTest::newRow("terminal width unknown") << QStringLiteral("上传") << qint64(1) << qint64(2) << qint64(0) << 0
                                            << QStringLiteral("上传  50%  0:00");
    // Two columns a character, and the last column kept free.
    QTest::newRow("narrow terminal") << QStringLiteral("复制翻译、相机数据和插件") << qint64(0) << qint64(10) << qint64(0)
                                     << 20 << QStringLiteral("复制翻...  0%  0:00");
    // The narrow row above has 19 usable columns: percentage and time with their spaces take 10,
    // which leaves 9, three Chinese characters at two columns and three dots. Here 7 columns are
    // usable, less than those 10, so the line is left out rather than broken.
    QTest::newRow("no room at all") << QStringLiteral("上传") << qint64(0) << qint64(10) << qint64(0) << 8 << QString();
}

void ReleaseCommandTest::statusLineFitsTheTerminal()
{
    QFETCH(QString, stage);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(int, columns);
    QFETCH(QString, text);

    QCOMPARE(TerminalProgress::statusText({stage, done, total}, elapsedMs, columns), text);
}

void ReleaseCommandTest::progressShowsOnATerminalAndLeavesStandardOutputAsItWas()
{
#ifndef Q_OS_UNIX
    QSKIP("the pseudo-terminal comes from the script program of util-linux");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script (util-linux or bsdutils) is not installed");
    CommandFixture fixture;
    // A tool that keeps the run busy for a while, as the real ones do for minutes.
    fixture.sample.tools().setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("sleep 2500"));
    const QStringList arguments = fixture.packageArguments();

    const CommandResult piped = fixture.run(arguments);
    // The same arguments on the same sample, now with standard error on a terminal. The second run
    // empties and refills the staging folder, so its lines have to be the same as the first's.
    const TerminalResult onTerminal = fixture.runOnTerminal(arguments);

    QCOMPARE(piped.exitCode, 0);
    QVERIFY(piped.errors.isEmpty());
    QCOMPARE(onTerminal.exitCode, 0);
    // Compared as bytes, so a carriage return or an erase sequence that slipped into standard
    // output would show. Redirecting the output must give a plain log even while progress is
    // drawn.
    QCOMPARE(onTerminal.output, piped.output);

    const QString terminal = QString::fromUtf8(onTerminal.terminal);
    // One line, drawn over and over: stages with their percentage, tools with
    // the time alone, and the clock going on while a tool says nothing.
    QVERIFY2(terminal.contains(QRegularExpression(QStringLiteral("\r复制安装模板  [0-9]+%  0:[0-9][0-9]\x1b"))),
             qPrintable(terminal));
    QVERIFY2(terminal.contains(QStringLiteral("\r复制安装模板  100%  ")), qPrintable(terminal));
    QVERIFY2(terminal.contains(QStringLiteral("\rbinarycreator offline_install  0:")), qPrintable(terminal));
    QSet<QString> toolTimes;
    auto times = QRegularExpression(QStringLiteral("\rwindeployqt  ([0-9]+:[0-9][0-9])\x1b")).globalMatch(terminal);
    while (times.hasNext())
        toolTimes.insert(times.next().captured(1));
    QVERIFY2(toolTimes.size() >= 2, qPrintable(terminal));
    // A line feed would push old states of the status line up the screen. Returning and erasing
    // alone keeps it on one line, which the check below replays to make sure that the last erase
    // left nothing.
    QVERIFY2(!terminal.contains(QLatin1Char('\n')), qPrintable(terminal));
    // Nothing of it is left on the screen.
    QCOMPARE(screenAfter(onTerminal.terminal), QStringList{QString()});
#endif
}

void ReleaseCommandTest::noProgressWithoutATerminalOrWhenTurnedOff()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    const QStringList arguments = fixture.packageArguments() << QStringLiteral("--upload");

    const CommandResult piped = fixture.run(arguments);
    QCOMPARE(piped.exitCode, 0);
    QVERIFY(piped.errors.isEmpty());
    // A share as before the first upload, which would otherwise find every
    // file there already.
    QVERIFY(QDir(fixture.shareRepository()).removeRecursively());
    // The option is added to a copy, since the list is used again for the run on the terminal.
    // Both runs upload to a share that has just been cleared, because files already there would be
    // reported as unchanged and the outputs would differ for that reason alone.
    const CommandResult turnedOff = fixture.run(QStringList(arguments) << QStringLiteral("--no-progress"));
    QCOMPARE(turnedOff.exitCode, 0);
    QVERIFY(turnedOff.errors.isEmpty());
    QCOMPARE(turnedOff.output, piped.output);
    const CommandResult uploadOnly = fixture.run({QStringLiteral("upload"), QStringLiteral("--no-progress")});
    QCOMPARE(uploadOnly.exitCode, 0);
    QCOMPARE(uploadOnly.lines.last(), QStringLiteral("上传完成"));

#ifdef Q_OS_UNIX
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script (util-linux or bsdutils) is not installed");
    // Cleared once more for the same reason: the uploads before have filled the share again, and
    // the output is to equal the first run's.
    QVERIFY(QDir(fixture.shareRepository()).removeRecursively());
    const TerminalResult onTerminal = fixture.runOnTerminal(QStringList(arguments) << QStringLiteral("--no-progress"));
    QCOMPARE(onTerminal.exitCode, 0);
    QCOMPARE(onTerminal.output, piped.output);
    QCOMPARE(onTerminal.terminal, QByteArray());
#endif
}

void ReleaseCommandTest::stagingFolderIsEmptiedOnlyWhenARunLeftIt_data()
{
    QTest::addColumn<QString>("contents");
    QTest::addColumn<bool>("emptyStaging");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named");  // the entries the refusal names; empty: the run completes

    // The refusal counts the top-level entries and names them, with a slash after a folder, so one
    // can see whose files they are. The photo inside the folder is not listed by itself.
    QTest::newRow("someone's folder is refused and kept")
        << "someone's" << false << 2 << QStringLiteral("共2项：照片/、合同.docx");
    QTest::newRow("a project with a config folder of its own is refused")
        << "config of its own" << false << 2 << QStringLiteral("共2项：config/、合同.docx");
    QTest::newRow("someone's folder is emptied when the flag says so") << "someone's" << true << 0 << QString();
    QTest::newRow("an empty folder") << "nothing" << false << 0 << QString();
    // A folder that a run left may be emptied without being asked, even when someone has put a
    // note into it since. The next row has no record, but the installer's own template files,
    // which a stopped run leaves.
    QTest::newRow("a complete run's tree, a note added since") << "complete run" << false << 0 << QString();
    QTest::newRow("templates a stopped run left") << "templates" << false << 0 << QString();
}

void ReleaseCommandTest::stagingFolderIsEmptiedOnlyWhenARunLeftIt()
{
    QFETCH(QString, contents);
    QFETCH(bool, emptyStaging);
    QFETCH(int, exitCode);
    QFETCH(QString, named);

    CommandFixture fixture;
    const QString staging = fixture.sample.stagingFolder();
    QVERIFY(QDir().mkpath(staging));
    if (contents == QLatin1String("someone's")) {
        FileTree::writeFile(staging, QStringLiteral("合同.docx"), "signed");
        FileTree::writeFile(staging, QStringLiteral("照片/1.jpg"), "jpeg");
    } else if (contents == QLatin1String("config of its own")) {
        FileTree::writeFile(staging, QStringLiteral("合同.docx"), "signed");
        FileTree::writeFile(staging, QStringLiteral("config/app.xml"), "<app/>");
    } else if (contents == QLatin1String("complete run")) {
        QCOMPARE(fixture.run(fixture.packageArguments()).exitCode, 0);
        FileTree::writeFile(staging, QStringLiteral("合同.docx"), "note");
    } else if (contents == QLatin1String("templates")) {
        // These two paths are what an interrupted run had copied from the templates. The row with
        // config/app.xml has a config folder too but not these files, and is refused: a folder's
        // name alone does not mark it as a run's.
        FileTree::writeFile(staging, QStringLiteral("config/config.xml"), "<Installer/>");
        FileTree::writeFile(staging, QStringLiteral("packages/Starlingcraft/meta/package.xml"), "<Package/>");
        FileTree::writeFile(staging, QStringLiteral("合同.docx"), "signed");
    }
    // Listed after the contents have been laid out and before the command starts, so a refusal can
    // be shown to have removed and added nothing.
    const QStringList before = FileTree::filesBelow(staging);
    QStringList arguments = fixture.packageArguments();
    if (emptyStaging)
        arguments << QStringLiteral("--empty-staging");

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, exitCode);
    if (named.isEmpty()) {
        QCOMPARE(result.lines.last(), finishedLine);
        // The note is gone in the rows where the run completed, so the folder really was emptied
        // and not merely written over.
        QVERIFY(!QFileInfo::exists(staging + QStringLiteral("/合同.docx")));
        return;
    }
    QCOMPARE(result.lines,
             (QStringList{QStringLiteral("打包文件夹里不是以前打包留下的文件，没有清空：%1（%2）").arg(staging, named),
                          QStringLiteral("确定要清空时，请加上 --empty-staging 再运行")}));
    QCOMPARE(FileTree::filesBelow(staging), before);
    QCOMPARE(FileTree::readFile(staging + QStringLiteral("/合同.docx")), QByteArray("signed"));
}

// In these situations packaging cannot succeed, and this can be known before the staging folder is
// emptied. They are listed because finding out one step later would cost the previous release.
void ReleaseCommandTest::aRunStoppedByItsChecksKeepsThePreviousRelease_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("lines");  // the run's lines; "{git}" stands for git's own message

    QTest::newRow("the tag removed from the source tree")
        << "no tag" << QStringList{QStringLiteral("获取源代码版本失败"), QStringLiteral("{git}")};
    QTest::newRow("the source tree is no repository")
        << "no repository" << QStringList{QStringLiteral("获取源代码版本失败"), QStringLiteral("{git}")};
    QTest::newRow("the source tree owned by another account")
        << "dubious ownership"
        << QStringList{QStringLiteral("获取源代码版本失败"),
                       QStringLiteral("fatal: detected dubious ownership in repository at '{source}'")};
    QTest::newRow("--upload without a release server")
        << "no release server" << QStringList{QStringLiteral("未设置发布服务器，请在settings.ini中设置publish/server")};
    // "原因：" lines are compared up to the file they name.
    QTest::newRow("the product's package.xml template is broken")
        << "broken package.xml" << QStringList{QStringLiteral("无法解析package.xml"), QStringLiteral("原因：{template}")};
    QTest::newRow("the product's package.xml template is gone")
        << "no package.xml" << QStringList{QStringLiteral("无法打开package.xml"), QStringLiteral("原因：{template}")};
}

void ReleaseCommandTest::aRunStoppedByItsChecksKeepsThePreviousRelease()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, lines);

    CommandFixture fixture;
    const bool changesGit = situation == QLatin1String("no tag") || situation == QLatin1String("no repository")
        || situation == QLatin1String("dubious ownership");
    if (changesGit && !fixture.sample.hasRealRepository())
        QSKIP("needs git to remove a tag or a repository");
    // A complete release has to be there first, since its survival is what the test is about. The
    // list of its files and the bytes of its record are taken before the situation is brought
    // about.
    QCOMPARE(fixture.run(fixture.packageArguments()).exitCode, 0);
    const StagingLayout layout(fixture.sample.stagingFolder());
    const QStringList releaseBefore = FileTree::filesBelow(layout.root);
    const QByteArray recordBefore = FileTree::readFile(layout.record);
    const QString packageXmlTemplate =
        fixture.sample.sourceTree() + QStringLiteral("/AuxiliaryProgram/Installer/packages/Starlingcraft/meta/package.xml");
    QStringList arguments = fixture.packageArguments();
    if (situation == QLatin1String("no tag")) {
        // Removes the tag the version is taken from. The repository remains in order otherwise, so
        // git is asked, fails and gives the reason itself.
        GitRepository(fixture.sample.sourceTree()).git({QStringLiteral("tag"), QStringLiteral("-d"), QStringLiteral("2.3.4")});
    } else if (situation == QLatin1String("no repository")) {
        QVERIFY(QDir(fixture.sample.sourceTree() + QStringLiteral("/.git")).removeRecursively());
    } else if (situation == QLatin1String("dubious ownership")) {
#ifdef Q_OS_UNIX
        // Giving files to another account takes root's rights. Git refuses a repository that
        // belongs to someone else, and the command has to pass that message on as the reason.
        if (geteuid() != 0)
            QSKIP("only root can hand the source tree to another account");
        QCOMPARE(QProcess::execute(QStringLiteral("chown"),
                                   {QStringLiteral("-R"), QStringLiteral("nobody"), fixture.sample.sourceTree()}),
                 0);
#else
        QSKIP("hands the source tree to another account with chown");
#endif
    } else if (situation == QLatin1String("broken package.xml")) {
        // The closing tag is left out, so the file can be opened but not parsed. The row in which
        // it is deleted covers the other message, that it cannot be opened.
        FileTree::writeFileAt(packageXmlTemplate, "<Package>\n  <Version>1.0</Version>\n");
    } else if (situation == QLatin1String("no package.xml")) {
        QVERIFY(QFile::remove(packageXmlTemplate));
    } else {
        QSettings settings(fixture.settingsPath(), QSettings::IniFormat);
        settings.remove(releaseServerKey());
        arguments << QStringLiteral("--upload");
    }

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, 2);
    // Git may explain itself on further lines.
    QVERIFY2(result.lines.size() >= lines.size(), qPrintable(result.lines.join(QLatin1Char('\n'))));
    // The number of lines is compared exactly when the wording is the command's own. Where git has
    // the last word it may add advice on further lines, and then at least the expected number must
    // be there.
    if (!lines.constLast().startsWith(QStringLiteral("fatal")) && lines.constLast() != QLatin1String("{git}"))
        QCOMPARE(result.lines.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Three kinds of expected line: git's own message by its "fatal: " beginning, a reason up
        // to the file it names, since the parser's words follow, and the rest in full with the
        // source path filled in.
        if (lines.at(i) == QLatin1String("{git}"))
            QVERIFY2(result.lines.at(i).startsWith(QStringLiteral("fatal: ")), qPrintable(result.lines.at(i)));
        else if (lines.at(i).startsWith(QStringLiteral("原因：")))
            QVERIFY2(result.lines.at(i).startsWith(QString(lines.at(i)).replace(QStringLiteral("{template}"), packageXmlTemplate)),
                     qPrintable(result.lines.at(i)));
        else
            QCOMPARE(result.lines.at(i), QString(lines.at(i)).replace(QStringLiteral("{source}"), fixture.sample.sourceTree()));
    }
    QCOMPARE(FileTree::filesBelow(layout.root), releaseBefore);
    QCOMPARE(FileTree::readFile(layout.record), recordBefore);
}

// The last entry of each list is the missing plug-in server, which is reported when that stage is
// reached. The entries before it are about the file itself and open the output. The test below
// depends on this order.
void ReleaseCommandTest::settingsAreSaidOnceAtTheStart_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("firstLines");  // {ini}: the full path of settings.ini

    const QString notSet = QStringLiteral("未设置插件服务器，请在settings.ini中设置plugins/server");
    QTest::newRow("no settings.ini")
        << "missing" << QStringList{QStringLiteral("找不到设置文件{ini}，使用默认设置"), notSet};
    QTest::newRow("settings.ini is a folder")
        << "folder" << QStringList{QStringLiteral("无法读取设置文件{ini}，使用默认设置"), notSet};
    QTest::newRow("a misspelt group and a misspelt key")
        << "misspelt"
        << QStringList{QStringLiteral("设置文件中的未知分组，已忽略：[plugin]"),
                       QStringLiteral("设置文件中的未知设置项，已忽略：publish/sever"), notSet};
}

void ReleaseCommandTest::settingsAreSaidOnceAtTheStart()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, firstLines);

    CommandFixture fixture;
    QVERIFY(QFile::remove(fixture.settingsPath()));
    if (settings == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(fixture.settingsPath()));
    } else if (settings == QLatin1String("misspelt")) {
        // The values are right but one group and one key are spelt wrongly, so the servers stay
        // unset. Threads and verify are spelt correctly and take effect, which is why this row's
        // run can complete.
        fixture.writeSettings(QStringLiteral("[plugin]\nserver=%1\n[publish]\nsever=%2\n[installer]\nthreads=1\nverify=false\n")
                                  .arg(fixture.sample.pluginServer(), localShareServer(fixture.releaseHost()))
                                  .toUtf8());
    }
    // Tools and staging folder come from the command line because the file is gone or says nothing
    // of them. Otherwise the run would stop at a missing tool before it got to the plug-in stage.
    const QStringList arguments = fixture.packageArguments()
        << QStringLiteral("--qt") << fixture.sample.tools().qtBinFolder() << QStringLiteral("--qtifw")
        << fixture.sample.tools().qtifwBinFolder() << QStringLiteral("--staging") << fixture.sample.stagingFolder();

    const CommandResult result = fixture.run(arguments);

    // The product build brings its own tracker, so the run goes through
    // every stage. With the defaults the release is then read back, and the
    // stand-in repogen's repository holds no archive of the payload.
    const bool proved = settings != QLatin1String("misspelt");
    QCOMPARE(result.exitCode, proved ? 1 : 0);
    QCOMPARE(result.lines.last(), proved ? QStringLiteral("打包未完成，失败的步骤：校验安装包") : finishedLine);
    const QString ini = QDir::toNativeSeparators(fixture.settingsPath());
    for (QString &line : firstLines)
        line.replace(QStringLiteral("{ini}"), ini);
    // The settings' lines come first; the plug-in stage's comes in its turn.
    const int settingsLines = firstLines.size() - 1;
    QCOMPARE(result.lines.mid(0, settingsLines), firstLines.mid(0, settingsLines));
    QCOMPARE(result.lines.count(firstLines.constLast()), 1);
    // The network is not blamed for a server nobody named.
    QVERIFY(!result.lines.contains(QStringLiteral("获取最新轮廓定位失败，请确认是否能够访问服务器")));
    // Said once: nothing of it in the lines after the first.
    for (const QString &line : firstLines.mid(0, firstLines.size() - 1))
        QCOMPARE(result.lines.count(line), 1);
}

void ReleaseCommandTest::secondUploadToAShareInUseIsRefusedBeforeItWrites()
{
#if !defined(Q_OS_UNIX)
    QSKIP("stops the first upload with a preloaded library");
#elif defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's runtime must come first among the preloaded
    // libraries and takes the file calls before the fault library sees them.
    QSKIP("stops the first upload with a preloaded library, which the address sanitizer's runtime keeps from the upload's file calls");
#else
    UploadDesks desks;
    const QString deskA = desks.stage(QStringLiteral("desk-a"), productRelease(QStringLiteral("V1.5.2.3.4")),
                                      QStringLiteral("2024-05-17-1200_meta.7z"));
    const QString deskB = desks.stage(QStringLiteral("desk-b"), productRelease(QStringLiteral("V1.5.2.3.5")),
                                      QStringLiteral("2024-05-17-1300_meta.7z"));
    const QString fired = desks.folder() + QStringLiteral("/stopped");
    // The first upload stops at its third change of the share: past making
    // sure of the release folder and taking the lease.
    CommandResult second;
    CommandResult sameStaging;
    FileStates whileHeld;
    QByteArray lease;
    qint64 firstProcess = 0;
    const CommandResult first = desks.upload(deskA, {}, [&](QProcess &upload) {
        firstProcess = upload.processId();
        QVERIFY(waitUntilStopped(fired));
        // Read while the first upload stands still, because it removes the lease when it ends. The
        // refusal's wording is later compared with what this file says.
        lease = FileTree::readFile(desks.shareRepository() + QStringLiteral("/.starlingcraft-upload.lease"));
        // With the first upload stopped, a difference between this and the states taken after the
        // two others could come from those two alone.
        whileHeld = fileStatesBelow(desks.shareRoot());
        second = desks.upload(deskB, {QStringLiteral("--report"), desks.folder() + QStringLiteral("/busy.json")});
        sameStaging = desks.upload(deskA);
        const FileStates afterBoth = fileStatesBelow(desks.shareRoot());
        ::kill(static_cast<pid_t>(upload.processId()), SIGCONT);
        // Compared after the first upload has been told to continue. A failed comparison leaves
        // the callback at once, and the upload would otherwise stay stopped.
        QCOMPARE(afterBoth, whileHeld);
    }, withShareFault(desks.shareRoot(), 3, QStringLiteral("stop"), fired));

    QVERIFY(!lease.isEmpty());
    // The lease is a list of name=value lines. The name is what stands before the first equals
    // sign and the value is everything after it, so a value such as a=b is kept whole.
    QMap<QString, QString> fields;
    for (const QString &line : QString::fromUtf8(lease).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        fields.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    // The lease holds the time in ISO form, while the message shows local time for the person who
    // reads it. The same conversion is made here to get the expected text.
    const QString since = QDateTime::fromString(fields.value(QStringLiteral("started")), Qt::ISODate)
                              .toLocalTime()
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(second.exitCode, 2);
    QCOMPARE(second.lines, QStringList{QStringLiteral("上传失败：发布服务器正在被另一个上传使用：%1 上的 %2（进程 %3）自 %4 起上传 V1.5.2.3.4")
                                           .arg(fields.value(QStringLiteral("workstation")), fields.value(QStringLiteral("user")),
                                                fields.value(QStringLiteral("process")), since)});
    QCOMPARE(fields.value(QStringLiteral("process")).toLongLong(), firstProcess);
    QCOMPARE(readReport(desks.folder() + QStringLiteral("/busy.json"))
                 .value(QStringLiteral("upload")).toObject().value(QStringLiteral("outcome")).toString(),
             QStringLiteral("share-busy"));
    QCOMPARE(sameStaging.exitCode, 2);
    // The same staging folder is refused for its own reason: it is already being read by an
    // upload. This message names the folder, where the one for the other desk names the holder of
    // the share.
    QCOMPARE(sameStaging.lines, QStringList{QStringLiteral("上传失败：打包文件夹正在被另一个上传读取：%1").arg(deskA)});

    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.lines.constLast(), QStringLiteral("上传完成"));
    // The first upload finished after it was resumed and its index is the one on the share. The
    // lease is gone as well, which is what lets the other desk's upload succeed next.
    QCOMPARE(FileTree::readFile(desks.shareIndex()), FileTree::readFile(deskA + QStringLiteral("/output/repository/Updates.xml")));
    QVERIFY(!QFileInfo::exists(desks.shareRepository() + QStringLiteral("/.starlingcraft-upload.lease")));
    // The share is free again.
    const CommandResult after = desks.upload(deskB);
    QCOMPARE(after.exitCode, 0);
    QCOMPARE(archivesUnlikeTheirIndex(desks.shareRepository() + QStringLiteral("/repository")), QStringList());
#endif
}

void ReleaseCommandTest::runAndUploadRefuseEachOtherOnOneStagingFolder()
{
#if !defined(Q_OS_UNIX)
    QSKIP("stops the upload with a preloaded library and the run with SIGINT");
#elif defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's runtime must come first among the preloaded
    // libraries and takes the file calls before the fault library sees them.
    QSKIP("stops the upload with a preloaded library and the run with SIGINT, which the address sanitizer's runtime keeps from the upload's file calls");
#else
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    QCOMPARE(fixture.run(fixture.packageArguments()).exitCode, 0);
    const QString staging = fixture.sample.stagingFolder();
    const QString output = StagingLayout(staging).output;
    const FileStates packaged = fileStatesBelow(output);

    // A run while an upload reads the output.
    const QString fired = fixture.sample.folder() + QStringLiteral("/stopped");
    CommandResult run;
    // The fault stops the upload at its first change of the share. By then it has claimed the
    // staging folder for reading, and the packaging run started inside the callback has to find
    // that out before it empties anything.
    const CommandResult upload = fixture.run({QStringLiteral("upload")}, [&](QProcess &uploading) {
        QVERIFY(waitUntilStopped(fired));
        run = fixture.run(fixture.packageArguments());
        ::kill(static_cast<pid_t>(uploading.processId()), SIGCONT);
    }, withShareFault(fixture.releaseHost(), 1, QStringLiteral("stop"), fired));

    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.lines.constLast(), QStringLiteral("打包文件夹正在被上传读取，上传结束后再打包：%1").arg(staging));
    QCOMPARE(fileStatesBelow(output), packaged);
    QCOMPARE(upload.exitCode, 0);
    QCOMPARE(upload.lines.constLast(), QStringLiteral("上传完成"));

    // An upload while a run builds.
    StandInTools &tools = fixture.sample.tools();
    tools.setMode(QStringLiteral("repogen"), QStringLiteral("hang"));
    CommandResult uploadDuringRun;
    const FileStates published = fileStatesBelow(fixture.shareRepository());
    // Repogen has been called by the first run already, so the wait below asks for more calls than
    // this number. That holds the nested upload back until the new run is at work in the staging
    // folder.
    const int repogenCalls = tools.calls(QStringLiteral("repogen")).size();
    // The result is not looked at: this run serves to keep the folder busy, and its hanging
    // repogen is ended by the interrupt once the upload has been tried.
    fixture.run(fixture.packageArguments(), [&](QProcess &running) {
        QTRY_VERIFY_WITH_TIMEOUT(tools.calls(QStringLiteral("repogen")).size() > repogenCalls, 60000);
        uploadDuringRun = fixture.run({QStringLiteral("upload")});
        ::kill(static_cast<pid_t>(running.processId()), SIGINT);
    });
    QCOMPARE(uploadDuringRun.exitCode, 2);
    QCOMPARE(uploadDuringRun.lines,
             QStringList{QStringLiteral("上传失败：打包文件夹正在被打包使用，打包结束后再上传：%1").arg(staging)});
    // The upload left the share as the earlier one had made it, though the run had by then removed
    // the output that was published from it.
    QCOMPARE(fileStatesBelow(fixture.shareRepository()), published);
#endif
}

void ReleaseCommandTest::bytesChangedAfterTheCheckAreNotPublished()
{
#if !defined(Q_OS_UNIX)
    QSKIP("stops the upload with a preloaded library");
#elif defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's runtime must come first among the preloaded
    // libraries and takes the file calls before the fault library sees them.
    QSKIP("stops the upload with a preloaded library, which the address sanitizer's runtime keeps from the upload's file calls");
#else
    UploadDesks desks;
    const QString staging = desks.stage(QStringLiteral("desk"), productRelease(QStringLiteral("V1.5.2.3.4")),
                                        QStringLiteral("2024-05-17-1200_meta.7z"));
    const QString installer = staging + QStringLiteral("/output/installer_V1.5.2.3.4.exe");
    const QString fired = desks.folder() + QStringLiteral("/stopped");

    // Past the check, at its first change of the share, one byte of the
    // installer changes; its size stays.
    const CommandResult upload = desks.upload(staging, {}, [&](QProcess &uploading) {
        QVERIFY(waitUntilStopped(fired));
        QByteArray bytes = FileTree::readFile(installer);
        // The text begins with "installer of", so the first byte changes from i to X and the
        // length stays. Comparing sizes cannot find this; the contents have to be checked against
        // the record while they are read for the copy.
        bytes[0] = 'X';
        FileTree::writeFileAt(installer, bytes);
        ::kill(static_cast<pid_t>(uploading.processId()), SIGCONT);
    }, withShareFault(desks.shareRoot(), 1, QStringLiteral("stop"), fired));

    QCOMPARE(upload.exitCode, 1);
    const int refusal = upload.lines.indexOf(
        QStringLiteral("上传失败：%1 上传时读出的内容与发布记录不符，未放到服务器上").arg(installer));
    QVERIFY2(refusal >= 0, qPrintable(upload.lines.join(QLatin1Char('\n'))));
    // The 0 behind the file marks its copy as failed, and it comes right after the line with the
    // reason, so the two are read together.
    QCOMPARE(upload.lines.value(refusal + 1), QStringLiteral("copy %1 0").arg(installer));
    QVERIFY(!upload.lines.contains(QStringLiteral("上传完成")));
    QVERIFY(!QFileInfo::exists(desks.shareRepository() + QStringLiteral("/installer_V1.5.2.3.4.exe")));
    // With one file refused the index is not put up either, so clients are not pointed to a
    // release that is incomplete on the server.
    QVERIFY(!QFileInfo::exists(desks.shareIndex()));
    QCOMPARE(temporaryCopiesBelow(desks.shareRoot()), QStringList());
#endif
}

void ReleaseCommandTest::olderReleaseIsRefusedUnlessAllowed()
{
    UploadDesks desks;
    // The versions differ in a last part of 10 and 9. As numbers 10 is the newer; as text "10"
    // sorts before "9", so comparing the strings would let the older release through and refuse
    // the newer.
    const QString newer = desks.stage(QStringLiteral("newer"), productRelease(QStringLiteral("V1.5.2.3.10")),
                                      QStringLiteral("2024-05-17-1200_meta.7z"));
    const QString older = desks.stage(QStringLiteral("older"), productRelease(QStringLiteral("V1.5.2.3.9")),
                                      QStringLiteral("2024-05-10-1200_meta.7z"));
    QCOMPARE(desks.upload(newer).exitCode, 0);
    const FileStates published = fileStatesBelow(desks.shareRoot());

    const QString report = desks.folder() + QStringLiteral("/refused.json");
    const CommandResult refused = desks.upload(older, {QStringLiteral("--report"), report});

    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.lines, QStringList{QStringLiteral("上传失败：要上传的 V1.5.2.3.9 比发布服务器上的 V1.5.2.3.10 旧")});
    // Refused before the share was changed: even the lease, an upload's first change there, has
    // left no trace.
    QCOMPARE(fileStatesBelow(desks.shareRoot()), published);
    // A pipeline reads why from the report, not only from the status.
    QCOMPARE(readReport(report).value(QStringLiteral("upload")).toObject().value(QStringLiteral("outcome")).toString(),
             QStringLiteral("older-than-share"));

    const CommandResult allowed = desks.upload(older, {QStringLiteral("--allow-older")});

    QCOMPARE(allowed.exitCode, 0);
    // The warning comes first even when the older release is allowed, so the log shows that it was
    // a decision and not an oversight.
    QCOMPARE(allowed.lines.constFirst(),
             QStringLiteral("要上传的 V1.5.2.3.9 比发布服务器上的 V1.5.2.3.10 旧，按要求仍然上传"));
    QCOMPARE(allowed.lines.constLast(), QStringLiteral("上传完成"));
    QCOMPARE(FileTree::readFile(desks.shareIndex()), FileTree::readFile(older + QStringLiteral("/output/repository/Updates.xml")));
    // The same release again, or a newer one, needs no permission.
    QCOMPARE(desks.upload(older).exitCode, 0);
    // Last on purpose: the share now holds the older release, so this is a step forward again. Run
    // before the allowed upload it would only repeat what was already there.
    QCOMPARE(desks.upload(newer).exitCode, 0);
}

void ReleaseCommandTest::faultAtAnyChangeOfTheShareLeavesItReadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("each change fails in turn") << QStringLiteral("fail");
    QTest::newRow("killed at each change in turn") << QStringLiteral("kill");
}

void ReleaseCommandTest::faultAtAnyChangeOfTheShareLeavesItReadable()
{
#if !defined(Q_OS_UNIX)
    QSKIP("counts the share's changes with a preloaded library");
#elif defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's runtime must come first among the preloaded
    // libraries and takes the file calls before the fault library sees them.
    QSKIP("counts the share's changes with a preloaded library, which the address sanitizer's runtime keeps from the upload's file calls");
#else
    QFETCH(QString, kind);

    UploadDesks desks;
    const QString previous = desks.stage(QStringLiteral("previous"), productRelease(QStringLiteral("V1.5.2.3.3")),
                                         QStringLiteral("2024-05-10-1200_meta.7z"));
    const QString next = desks.stage(QStringLiteral("next"), productRelease(QStringLiteral("V1.5.2.3.4")),
                                     QStringLiteral("2024-05-17-1200_meta.7z"));
    QCOMPARE(desks.upload(previous).exitCode, 0);
    const QString before = desks.folder() + QStringLiteral("/share-before");
    // The share with the previous release on it is the starting point of each pass. Restoring it
    // from a copy is quicker than uploading again, and it keeps what one fault left behind from
    // reaching the next.
    copyTree(desks.shareRoot(), before);
    const QByteArray nextIndex = FileTree::readFile(next + QStringLiteral("/output/repository/Updates.xml"));
    const QString repository = desks.shareRepository() + QStringLiteral("/repository");

    bool pastTheLast = false;
    // The number of changes is not known beforehand, so the loop finds it: the fault moves on by
    // one with each pass until an upload ends without having met it. With 12 changes, for
    // instance, passes 1 to 12 meet their fault and pass 13 does not.
    for (int at = 1; !pastTheLast; ++at) {
        QVERIFY2(at < 200, "the upload never got past its faults");
        QVERIFY(QDir(desks.shareRoot()).removeRecursively());
        copyTree(before, desks.shareRoot());
        // A name of its own for each pass, since an old file would make it look as if the fault
        // had struck again, and the loop would not see its end.
        const QString fired = desks.folder() + QStringLiteral("/fired-%1").arg(at);
        const CommandResult faulted =
            desks.upload(next, {}, {}, withShareFault(desks.shareRoot(), at, kind, fired));
        pastTheLast = !QFileInfo::exists(fired);
        const QString where = QStringLiteral("%1 at change %2: %3").arg(kind).arg(at).arg(QString::fromUtf8(FileTree::readFile(fired)));

        // The property the test is for: whatever the moment of the fault, the index on the share
        // names archives that are there and match their hashes. Whether that is the previous
        // release or the next is left open here.
        QVERIFY2(archivesUnlikeTheirIndex(repository).isEmpty(), qPrintable(where));
        // A file whose bytes could not be stored is never put in place.
        if (kind == QLatin1String("fail") && where.contains(QLatin1String(" flush ")))
            QVERIFY2(faulted.exitCode != 0 && !faulted.lines.contains(QStringLiteral("上传完成")), qPrintable(where));
        // A failed change need not fail the upload; some may be made good or do no harm. But where
        // success is claimed, the index must be the new one, byte for byte.
        if (faulted.lines.contains(QStringLiteral("上传完成")))
            QVERIFY2(FileTree::readFile(desks.shareIndex()) == nextIndex, qPrintable(where));
        if (kind == QLatin1String("kill") && !pastTheLast)
            QVERIFY2(faulted.exitStatus == QProcess::CrashExit, qPrintable(where));

        // The same upload again without a fault, on the share just as the last one left it. It has
        // to cope with half-written copies and a lease whose owner is gone, and to clear them both
        // away.
        const CommandResult rerun = desks.upload(next);
        QVERIFY2(rerun.exitCode == 0, qPrintable(where + QLatin1Char('\n') + rerun.lines.join(QLatin1Char('\n'))));
        QCOMPARE(rerun.lines.constLast(), QStringLiteral("上传完成"));
        QVERIFY2(FileTree::readFile(desks.shareIndex()) == nextIndex, qPrintable(where));
        QVERIFY2(archivesUnlikeTheirIndex(repository).isEmpty(), qPrintable(where));
        QCOMPARE(temporaryCopiesBelow(desks.shareRoot()), QStringList());
        QVERIFY2(!QFileInfo::exists(desks.shareRepository() + QStringLiteral("/.starlingcraft-upload.lease")), qPrintable(where));
        // The pass that met no fault is one beyond the last change, so the number of changes is
        // one less than its own.
        if (pastTheLast)
            qInfo("%s: %d changes of the share", qPrintable(kind), at - 1);
    }
#endif
}

// Supplies main, which makes the application object before the slots run; the tests that open a
// window need it. The include after it brings in the code moc generates for a class with Q_OBJECT
// declared in a .cpp file, without which the test would not link.
QTEST_MAIN(ReleaseCommandTest)
#include "tst_releasecommand.moc"


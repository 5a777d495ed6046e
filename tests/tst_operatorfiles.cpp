#include "app/ProgramIcon.h"
#include "command/ExitStatus.h"
#include "packaging/InstallerCompression.h"
#include "packaging/ReleaseProofOptions.h"
#include "settings/AppSettings.h"
#include "support/CollectingLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// What the zip gives the operators besides the programs: the guide
// (docs/使用说明.md) and the settings example (docs/settings.ini.example),
// checked against the program's own texts, keys and exit statuses, and the
// README's tables.

namespace {

const QString sourceDir = QStringLiteral(RELEASE_ASSISTANT_SOURCE_DIR);

QString readText(const QString &relativePath)
{
    QFile file(sourceDir + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString guide()
{
    return readText(QStringLiteral("docs/使用说明.md"));
}

bool holdsChinese(const QString &text)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(chinese);
}

// Every text of the program an operator can read: the literals of the
// sources (log lines, questions, dialog titles) and the form's texts. Only
// Chinese ones: the English lines are the tools' and the copies', which the
// guide explains by their pattern.
QStringList programTexts()
{
    static const QRegularExpression literal(QStringLiteral("QStringLiteral\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)"));
    static const QRegularExpression formText(QStringLiteral("<string>([^<]*)</string>"));
    QStringList texts;
    for (const char *folder : {"app", "command", "fsutil", "packaging", "publish", "release", "settings", "tools"}) {
        QDirIterator files(sourceDir + QLatin1Char('/') + QLatin1String(folder), {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString source = QString::fromUtf8(file.readAll());
            auto matches = (path.endsWith(QLatin1String(".ui")) ? formText : literal).globalMatch(source);
            while (matches.hasNext()) {
                const QString text = matches.next().captured(1);
                if (holdsChinese(text) && !texts.contains(text))
                    texts.append(text);
            }
        }
    }
    return texts;
}

// A text with %1, %2 appears when one line of the guide holds its fixed
// parts in order, whatever the guide writes for the values.
bool guideShows(const QStringList &guideLines, const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    const QStringList parts = text.split(placeholder, Qt::SkipEmptyParts);
    for (const QString &line : guideLines) {
        int from = 0;
        bool all = true;
        for (const QString &part : parts) {
            from = line.indexOf(part, from);
            if (from < 0) {
                all = false;
                break;
            }
            from += part.size();
        }
        if (all)
            return true;
    }
    return false;
}

// The first column of a Markdown table's rows in the part of a document
// that follows the heading, up to the next heading of any level.
QStringList firstColumnAfter(const QString &document, const QString &heading)
{
    const int start = document.indexOf(heading);
    if (start < 0)
        return {};
    QStringList cells;
    const QStringList lines = document.mid(start + heading.size()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            break;
        if (!line.startsWith(QLatin1String("| ")))
            continue;
        cells.append(line.section(QLatin1Char('|'), 1, 1).trimmed());
    }
    return cells;
}

const QStringList exampleKeys{"cache/archives", "cache/archives-gb",
                              "download/mirror", "env/qt",        "env/qtifw",      "folder/package",
                              "installer/bsdtar", "installer/compression", "installer/threads", "installer/verify", "plugins/server", "publish/server",
                              "publish/user"};

} // namespace

class OperatorFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void guideShowsEveryTextOfTheProgram();
    void guideAndReadmeListTheCommandsExitStatuses();
    void settingsExampleIsReadWithoutAWarning_data();
    void settingsExampleIsReadWithoutAWarning();
    void settingsExampleHoldsEveryKeyOfTheReadme();
    void programIconComesInEverySizeItIsDrawnIn();
};

void OperatorFilesTest::guideShowsEveryTextOfTheProgram()
{
    const QStringList guideLines = guide().split(QLatin1Char('\n'));
    QVERIFY2(guideLines.size() > 100, "docs/使用说明.md is missing");
    const QStringList texts = programTexts();
    // A change in how the sources are written must not empty the check.
    QVERIFY2(texts.size() > 50, qPrintable(QString::number(texts.size())));
    QVERIFY(texts.contains(QStringLiteral("打包文件夹不安全，不能清空：%1")));
    QVERIFY(texts.contains(QStringLiteral("一键打包")));

    QStringList missing;
    for (const QString &text : texts) {
        if (!guideShows(guideLines, text))
            missing.append(text);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in docs/使用说明.md: ") + missing.join(QStringLiteral(" / "))));
}

void OperatorFilesTest::guideAndReadmeListTheCommandsExitStatuses()
{
    const QStringList statuses{QString::number(int(ExitStatus::Completed)),
                               QString::number(int(ExitStatus::StepsFailed)),
                               QString::number(int(ExitStatus::StoppedEarly)),
                               QString::number(int(ExitStatus::PackagedNotUploaded)),
                               QString::number(int(ExitStatus::UsageError)),
                               QString::number(int(ExitStatus::Interrupted))};
    QCOMPARE(firstColumnAfter(guide(), QStringLiteral("退出码：")).mid(1), statuses);
    QCOMPARE(firstColumnAfter(readText(QStringLiteral("README.md")), QStringLiteral("## Release pipelines")).mid(1),
             statuses);
}

void OperatorFilesTest::settingsExampleIsReadWithoutAWarning_data()
{
    QTest::addColumn<bool>("forNotepad");

    QTest::newRow("as written") << false;
    // As the zip holds it (scripts/windows/package.sh) and Notepad may save
    // it: a byte order mark and Windows line ends.
    QTest::newRow("as packaged for Notepad") << true;
}

void OperatorFilesTest::settingsExampleIsReadWithoutAWarning()
{
    QFETCH(bool, forNotepad);

    QFile example(sourceDir + QStringLiteral("/docs/settings.ini.example"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QByteArray content = example.readAll();
    if (forNotepad)
        content = "\xef\xbb\xbf" + content.replace("\n", "\r\n");
    QTemporaryDir temp;
    const QString iniPath = temp.filePath(QStringLiteral("settings.ini"));
    {
        QFile ini(iniPath);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(content);
    }

    // Keys only the program knows, each once, and no comment taken for one.
    QStringList keys = QSettings(iniPath, QSettings::IniFormat).allKeys();
    keys.sort();
    QCOMPARE(keys, exampleKeys);

    const std::optional<ToolLocations> tools = loadToolLocations(iniPath);
    QVERIFY(tools);
    QCOMPARE(tools->qtBinFolder, QStringLiteral("C:/Qt/5.15.2/msvc2019_64/bin"));
    QCOMPARE(tools->qtifwBinFolder, QStringLiteral("C:/Qt/QtIFW-4.8.1/bin"));
    QCOMPARE(tools->stagingFolder, QStringLiteral("D:/package"));
    const SiteSettings site = loadSiteSettings(iniPath);
    QCOMPARE(site.mirrorHost, QStringLiteral("mirrors.tuna.tsinghua.edu.cn"));
    // The site's own hosts are for the operator to fill in.
    QCOMPARE(site.pluginServer, QString());
    QCOMPARE(site.releaseServer, QString());
    QCOMPARE(site.releaseUser, QString());

    CollectingLog log;
    QCOMPARE(compressionArguments({installerCompressionKey(), site.installerCompression}, log),
             QStringList({"--ac", "1"}));
    QCOMPARE(site.installerThreads, std::optional<QString>(QString()));
    QCOMPARE(archivePartCount({installerThreadsKey(), site.installerThreads, 6}, log), 6);
    QVERIFY(site.archiveCacheFolder.endsWith(QStringLiteral("/starlingcraft-release/archives")));
    QCOMPARE(site.archiveCacheBytes, qint64(20) << 30);
    QVERIFY(releaseProofWanted({installerVerifyKey(), site.installerVerify, site.archiveReader, archiveReaderKey()}, log));
    QCOMPARE(site.archiveReader, QString());
    QCOMPARE(log.lines, QStringList());
}

void OperatorFilesTest::settingsExampleHoldsEveryKeyOfTheReadme()
{
    QStringList readmeKeys;
    for (const QString &cell : firstColumnAfter(readText(QStringLiteral("README.md")), QStringLiteral("## Settings"))) {
        if (cell.startsWith(QLatin1Char('`')))
            readmeKeys.append(cell.mid(1, cell.size() - 2));
    }
    readmeKeys.sort();
    QCOMPARE(readmeKeys, exampleKeys);
}

void OperatorFilesTest::programIconComesInEverySizeItIsDrawnIn()
{
    const QIcon icon = programIcon();

    QList<int> sizes;
    for (const QSize &size : icon.availableSizes())
        sizes.append(size.width());
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, QList<int>({16, 20, 24, 32, 40, 48, 64, 128, 256}));
    QCOMPARE(icon.pixmap(32).size(), QSize(32, 32));
}

QTEST_MAIN(OperatorFilesTest)
#include "tst_operatorfiles.moc"

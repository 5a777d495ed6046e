/*
 * Checks the stamping of a version and a release date into a package.xml, by writing a file into a
 * temporary folder, calling stampPackageXml once and comparing the bytes and the log lines with
 * what is expected. One data-driven test covers files that are rewritten, one covers files that
 * cannot be opened or parsed, and one covers locked files and folders. The comparisons are byte
 * for byte, so they also fix the layout of the output: two spaces per level, LF line ends and a
 * declaration in single quotes. Both failing cases must leave the file as it was.
 */
#include "packaging/PackageXmlStamping.h"
#include "support/CollectingLog.h"
#include "support/ImmutableFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

const QString versionString = QStringLiteral("V1.5.7");
// Month and day have one digit each, so the expected 2024-03-09 also shows the padding with zeros.
const QDate releaseDate(2024, 3, 9);

// Gives empty bytes for a file that cannot be opened, the same as for an empty file; a test that
// must tell them apart has to check existence too.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and took every byte, so a partly written input stops a test
// before the stamping is judged. Old content is truncated, and the file is closed on return.
bool writeAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

class PackageXmlTest : public QObject
{
    Q_OBJECT

private slots:
    void stampingRewritesTheFileInItsOwnEncoding_data();
    void stampingRewritesTheFileInItsOwnEncoding();
    void fileThatCannotBeReadEndsTheRunUntouched_data();
    void fileThatCannotBeReadEndsTheRunUntouched();
    void lockedEntriesDecideWhetherTheFileIsWritten_data();
    void lockedEntriesDecideWhetherTheFileIsWritten();
};

// Each row pairs a file with the exact bytes expected after stamping. The outputs end with a line
// break even where the input has none, and an element that is absent is not added.
void PackageXmlTest::stampingRewritesTheFileInItsOwnEncoding_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("stamped");

    // Besides the two stamped values only layout changes: the declaration's quotes become single
    // and the indentation shrinks, while the comment, the attribute and the escaped ampersand come
    // back as they were.
    QTest::newRow("UTF-8 declaration, 4-space indentation, other content kept")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Package>\n"
                      "    <DisplayName>星光</DisplayName>\n"
                      "    <!-- shown in the installer -->\n"
                      "    <Description lang=\"en\">Main &amp; tools</Description>\n"
                      "    <Version>1.0.0</Version>\n"
                      "    <ReleaseDate>2020-01-01</ReleaseDate>\n"
                      "    <Default>true</Default>\n"
                      "</Package>\n")
        << QByteArray("<?xml version='1.0' encoding='UTF-8'?>\n"
                      "<Package>\n"
                      "  <DisplayName>星光</DisplayName>\n"
                      "  <!-- shown in the installer -->\n"
                      "  <Description lang=\"en\">Main &amp; tools</Description>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "  <ReleaseDate>2024-03-09</ReleaseDate>\n"
                      "  <Default>true</Default>\n"
                      "</Package>\n");

    // The indentation follows the depth, not the old characters: Dependency at level two gets four
    // spaces.
    QTest::newRow("tab indentation comes back as 2 spaces per level")
        << QByteArray("<Package>\n"
                      "\t<Version>1.0.0</Version>\n"
                      "\t<Dependencies>\n"
                      "\t\t<Dependency>RuntimeEnv</Dependency>\n"
                      "\t</Dependencies>\n"
                      "\t<ReleaseDate>2020-01-01</ReleaseDate>\n"
                      "</Package>\n")
        << QByteArray("<Package>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "  <Dependencies>\n"
                      "    <Dependency>RuntimeEnv</Dependency>\n"
                      "  </Dependencies>\n"
                      "  <ReleaseDate>2024-03-09</ReleaseDate>\n"
                      "</Package>\n");

    // Stamping replaces text that is already there. An empty element has none, so it gets no
    // version and is written in its short form.
    QTest::newRow("empty Version stays empty, the date is still stamped")
        << QByteArray("<Package><Version></Version><ReleaseDate>2020-01-01</ReleaseDate></Package>")
        << QByteArray("<Package>\n"
                      "  <Version/>\n"
                      "  <ReleaseDate>2024-03-09</ReleaseDate>\n"
                      "</Package>\n");

    // Only direct children of the root count. The nested 9.9 stays, and the run still succeeds
    // although no version was stamped.
    QTest::newRow("Version nested below the root is not the package's")
        << QByteArray("<Package><Info><Version>9.9</Version></Info><ReleaseDate>2020-01-01</ReleaseDate></Package>")
        << QByteArray("<Package>\n"
                      "  <Info>\n"
                      "    <Version>9.9</Version>\n"
                      "  </Info>\n"
                      "  <ReleaseDate>2024-03-09</ReleaseDate>\n"
                      "</Package>\n");

    // The second element keeps its 2. The empty ReleaseDate follows the same rule as an empty
    // Version and gets no date.
    QTest::newRow("only the first of two Version elements")
        << QByteArray("<Package><Version>1</Version><Version>2</Version><ReleaseDate/></Package>")
        << QByteArray("<Package>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "  <Version>2</Version>\n"
                      "  <ReleaseDate/>\n"
                      "</Package>\n");

    // The element holds no text of its own to replace, so Major keeps its 1. The date shows that
    // the old value is not checked: "x" is overwritten like any other text.
    QTest::newRow("Version that starts with an element is left alone")
        << QByteArray("<Package><Version><Major>1</Major></Version><ReleaseDate>x</ReleaseDate></Package>")
        << QByteArray("<Package>\n"
                      "  <Version>\n"
                      "    <Major>1</Major>\n"
                      "  </Version>\n"
                      "  <ReleaseDate>2024-03-09</ReleaseDate>\n"
                      "</Package>\n");

    // Neither the root's name nor the order of the two elements matters.
    QTest::newRow("root of another name")
        << QByteArray("<Component><ReleaseDate>x</ReleaseDate><Version>1</Version></Component>")
        << QByteArray("<Component>\n"
                      "  <ReleaseDate>2024-03-09</ReleaseDate>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "</Component>\n");

    // "星光安装程序" in GBK.
    QTest::newRow("GBK declaration: written back in GBK")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                      "<Package>\n"
                      " <DisplayName>\xd0\xc7\xb9\xe2\xb0\xb2\xd7\xb0\xb3\xcc\xd0\xf2</DisplayName>\n"
                      " <Version>1.0.0</Version>\n"
                      " <ReleaseDate>2020-01-01</ReleaseDate>\n"
                      "</Package>\n")
        << QByteArray("<?xml version='1.0' encoding='GBK'?>\n"
                      "<Package>\n"
                      "  <DisplayName>\xd0\xc7\xb9\xe2\xb0\xb2\xd7\xb0\xb3\xcc\xd0\xf2</DisplayName>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "  <ReleaseDate>2024-03-09</ReleaseDate>\n"
                      "</Package>\n");

    // "Éclair café" in ISO-8859-1.
    QTest::newRow("ISO-8859-1 declaration in single quotes: written back in ISO-8859-1")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>\n"
                      "<Package><DisplayName>\xc9" "clair caf\xe9</DisplayName><Version>1</Version>"
                      "<ReleaseDate>2020-01-01</ReleaseDate></Package>\n")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>\n"
                      "<Package>\n"
                      "  <DisplayName>\xc9" "clair caf\xe9</DisplayName>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "  <ReleaseDate>2024-03-09</ReleaseDate>\n"
                      "</Package>\n");

    // The Chinese name would come back damaged if another encoding were assumed for a file that
    // states none.
    QTest::newRow("no declaration: UTF-8, and none added")
        << QByteArray("<Package><DisplayName>星光</DisplayName><Version>1</Version></Package>")
        << QByteArray("<Package>\n"
                      "  <DisplayName>星光</DisplayName>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "</Package>\n");

    // The declaration is written back without an encoding, just as it came.
    QTest::newRow("declaration without encoding: UTF-8")
        << QByteArray("<?xml version=\"1.0\"?><Package><DisplayName>星光</DisplayName><Version>1</Version></Package>")
        << QByteArray("<?xml version='1.0'?>\n"
                      "<Package>\n"
                      "  <DisplayName>星光</DisplayName>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "</Package>\n");

    // The three bytes EF BB BF at the start are accepted on reading and dropped on writing; the
    // declaration must then be the first thing in the file.
    QTest::newRow("byte-order mark is not written back")
        << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Package><Version>1</Version></Package>\n")
        << QByteArray("<?xml version='1.0' encoding='UTF-8'?>\n"
                      "<Package>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "</Package>\n");

    // XML parsers turn CRLF into LF on reading, so the old line ends are gone before anything is
    // written.
    QTest::newRow("CRLF line ends come back as LF, the declaration keeps standalone")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Package>\r\n"
                      "\t<Version>1</Version>\r\n\t<ReleaseDate>2020-01-01</ReleaseDate>\r\n</Package>\r\n")
        << QByteArray("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
                      "<Package>\n"
                      "  <Version>V1.5.7</Version>\n"
                      "  <ReleaseDate>2024-03-09</ReleaseDate>\n"
                      "</Package>\n");
}

// Runs one row: writes the input, stamps it and compares. A success must log exactly one line, so
// an extra warning fails the test too.
void PackageXmlTest::stampingRewritesTheFileInItsOwnEncoding()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, stamped);
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("package.xml"));
    QVERIFY(writeAll(path, original));

    CollectingLog log;
    QVERIFY(stampPackageXml(path, versionString, releaseDate, log));

    QCOMPARE(log.lines, QStringList{QStringLiteral("修改package.xml完成")});
    // Compares raw bytes, not decoded text; otherwise a GBK file written back as UTF-8 could pass.
    QCOMPARE(readAll(path), stamped);
}

// Rows give whether the file is there, its bytes and the first line logged. For the missing file
// the bytes are empty, which is also what readAll returns for it, so one compare serves all rows.
void PackageXmlTest::fileThatCannotBeReadEndsTheRunUntouched_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("line");

    QTest::newRow("missing") << false << QByteArray() << QStringLiteral("无法打开package.xml");
    // ReleaseDate is never closed, so the end tag of Package does not match. The Version before it
    // is sound and must still not be stamped.
    QTest::newRow("unclosed element")
        << true << QByteArray("<Package>\n  <Version>1.0.0</Version>\n  <ReleaseDate>2020-01-01\n</Package>\n")
        << QStringLiteral("无法解析package.xml");
    // XML allows a single root element, so the second one makes the document malformed.
    QTest::newRow("two roots") << true << QByteArray("<Package/><Package/>") << QStringLiteral("无法解析package.xml");
    // The file opens but has no root element, so it counts as a parse failure, not as one that
    // cannot be opened.
    QTest::newRow("empty file") << true << QByteArray() << QStringLiteral("无法解析package.xml");
}

void PackageXmlTest::fileThatCannotBeReadEndsTheRunUntouched()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, original);
    QFETCH(QString, line);
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("package.xml"));
    if (exists)
        QVERIFY(writeAll(path, original));

    CollectingLog log;
    QVERIFY(!stampPackageXml(path, versionString, releaseDate, log));

    // The stamping's own line, then why, naming the file.
    QCOMPARE(log.lines.size(), 2);
    // The size check above returns on a mismatch, so both at() calls stay in range.
    QCOMPARE(log.lines.at(0), line);
    // Only the beginning is fixed: what follows the path is the detail of the failure, which
    // differs from row to row.
    QVERIFY2(log.lines.at(1).startsWith(QStringLiteral("原因：") + path), qPrintable(log.lines.at(1)));
    // Needed beside the compare of bytes, since a missing file that was wrongly created empty
    // would read the same.
    QCOMPARE(QFileInfo::exists(path), exists);
    QCOMPARE(readAll(path), original);
    // Hidden entries are counted too, so a temporary file left behind under a dot name is noticed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             exists ? 1 : 0);
}

// The case with nothing locked is left to the rewriting test. Of the three rows, those with a
// locked file expect a failure, whatever the folder allows.
void PackageXmlTest::lockedEntriesDecideWhetherTheFileIsWritten_data()
{
    QTest::addColumn<bool>("folderLocked");
    QTest::addColumn<bool>("fileLocked");
    QTest::addColumn<bool>("written");

    QTest::newRow("folder and file locked") << true << true << false;
    QTest::newRow("file locked") << false << true << false;
    // An immutable folder lets no entry be created or renamed, so a new file cannot take the old
    // one's place; the content can still be written into the existing file.
    QTest::newRow("folder locked, file writable: rewritten in place") << true << false << true;
}

// Root ignores permission bits, so the entries are locked with the
// immutable flag, which holds for root as well.
void PackageXmlTest::lockedEntriesDecideWhetherTheFileIsWritten()
{
    QFETCH(bool, folderLocked);
    QFETCH(bool, fileLocked);
    QFETCH(bool, written);
    // Declared before the two locks and so destroyed after them, since a folder cannot be removed
    // while it or its content is immutable.
    const QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("meta"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/package.xml");
    const QByteArray original("<Package>\n\t<Version>1.0.0</Version>\n</Package>\n");
    // Has to come before the locking: a locked folder would not let the file be created.
    QVERIFY(writeAll(path, original));

    // Optionals let a row set either lock, both or neither, while a lock that is set lives until
    // the function ends.
    std::optional<ImmutableFile> lockedFile;
    std::optional<ImmutableFile> lockedFolder;
    // The lock is created only if the row asks for it. Where the flag cannot be set the test is
    // skipped, because stamping an unlocked file would prove nothing.
    if (fileLocked && !lockedFile.emplace(path).isSet())
        QSKIP("the immutable flag cannot be set on this file system or by this user");
    if (folderLocked && !lockedFolder.emplace(folder).isSet())
        QSKIP("the immutable flag cannot be set on this file system or by this user");

    CollectingLog log;
    QCOMPARE(stampPackageXml(path, versionString, releaseDate, log), written);

    if (written) {
        QCOMPARE(log.lines, QStringList{QStringLiteral("修改package.xml完成")});
        // The tab becomes two spaces, so the in-place rewrite yields the same layout as an
        // ordinary one.
        QCOMPARE(readAll(path), QByteArray("<Package>\n  <Version>V1.5.7</Version>\n</Package>\n"));
    } else {
        // One line only, unlike a file that cannot be read, where a second line gives the reason.
        QCOMPARE(log.lines, QStringList{QStringLiteral("无法写入package.xml")});
        QCOMPARE(readAll(path), original);
    }
    // The folder must hold the one file in every row, with no temporary file left from a failed or
    // finished attempt.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("package.xml")});
}

QTEST_GUILESS_MAIN(PackageXmlTest)
#include "tst_packagexml.moc"

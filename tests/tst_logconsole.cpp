/*
 * Exercises a console that collects lines and shows them in a text browser. Lines go in through
 * appendLine and reach the browser later, when the event loop runs or flush is called, while
 * text() gives back what was appended without that wait. The tests therefore differ in when they
 * let the event loop run: QTRY macros where the browser must catch up, plain compares where
 * nothing may have been shown yet. Each test builds its own browser first and the console on top
 * of it, so no state passes between them.
 */
#include "tools/LogConsole.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

class LogConsoleTest : public QObject
{
    Q_OBJECT

private slots:
    void eachAppendedLineIsItsOwnParagraph_data();
    void eachAppendedLineIsItsOwnParagraph();
    void linesAreReadableAtOnceAndShownAsOneEdit();
    void scrollFollowsOnlyAConsoleAtTheBottom_data();
    void scrollFollowsOnlyAConsoleAtTheBottom();
    void consoleKeepsTheMostRecentLinesUpToItsBound();
};

void LogConsoleTest::consoleKeepsTheMostRecentLinesUpToItsBound()
{
    QTextBrowser browser;
    LogConsole console(&browser);
    const int beyond = 2500;
    // Some lines shown before the rest come, and some never shown at all:
    // both kinds leave from the top.
    for (int i = 0; i < 1000; ++i)
        console.appendLine(QStringLiteral("line %1").arg(i));
    // Puts the first 1000 lines into the browser, so that trimming later meets shown lines as well
    // as pending ones.
    console.flush();
    QStringList piece;
    // Sends 100 lines per append, so a bound that counted calls instead of lines would keep far
    // too many.
    for (int i = 1000; i < LogConsole::keptLines + beyond; ++i) {
        piece.append(QStringLiteral("line %1").arg(i));
        if (piece.size() == 100) {
            console.appendLine(piece.join(QLatin1Char('\n')));
            piece.clear();
        }
    }
    // Sends the remainder when the total is no multiple of 100; without it the last line expected
    // below would be missing.
    if (!piece.isEmpty())
        console.appendLine(piece.join(QLatin1Char('\n')));

    const int appended = LogConsole::keptLines + beyond;
    const QStringList lines = console.text().split(QLatin1Char('\n'));
    QCOMPARE(lines.last(), QStringLiteral("line %1").arg(appended - 1));
    // The oldest leave in batches: never more than the bound stays, never
    // less than the bound less one batch.
    QVERIFY(lines.size() <= LogConsole::keptLines);
    QVERIFY(lines.size() >= LogConsole::keptLines - LogConsole::linesRemovedAtOnce);
    // The numbers run without gaps up to appended - 1, so n remaining lines must begin at appended
    // - n. This catches a hole or a wrong end being trimmed, which the size alone would not show.
    QCOMPARE(lines.first(), QStringLiteral("line %1").arg(appended - lines.size()));
}

void LogConsoleTest::eachAppendedLineIsItsOwnParagraph_data()
{
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QStringList>("paragraphs");

    QTest::newRow("one line") << QStringList{"打包完成"} << QStringList{"打包完成"};
    QTest::newRow("separate appends")
        << QStringList{"copy a 1", "copy b 0"} << QStringList{"copy a 1", "copy b 0"};
    QTest::newRow("line breaks inside one append")
        << QStringList{"one\ntwo\nthree", "four"} << QStringList{"one", "two", "three", "four"};
    QTest::newRow("windows line breaks") << QStringList{"one\r\ntwo"} << QStringList{"one", "two"};
    // A QTextDocument has one block even when empty, so an empty first line must be told apart
    // from nothing appended: two blocks are expected here, not one.
    QTest::newRow("empty first line keeps its paragraph")
        << QStringList{"", "after a blank"} << QStringList{"", "after a blank"};
    QTest::newRow("empty line in the middle")
        << QStringList{"before", "", "after"} << QStringList{"before", "", "after"};
    QTest::newRow("markup stays plain text")
        << QStringList{"<b>not bold</b>", "a &amp; b"} << QStringList{"<b>not bold</b>", "a &amp; b"};
}

void LogConsoleTest::eachAppendedLineIsItsOwnParagraph()
{
    QFETCH(QStringList, appended);
    QFETCH(QStringList, paragraphs);

    QTextBrowser browser;
    LogConsole console(&browser);
    for (const QString &line : appended)
        console.appendLine(line);

    QCOMPARE(console.text(), paragraphs.join(QLatin1Char('\n')));
    // Counted separately because a line separator inside one block also reads as a line break in
    // plain text. No event loop runs after the appends, so the count depends on text() having been
    // called first.
    QCOMPARE(browser.document()->blockCount(), paragraphs.size());
}

void LogConsoleTest::linesAreReadableAtOnceAndShownAsOneEdit()
{
    QTextBrowser browser;
    LogConsole console(&browser);
    QCOMPARE(LogConsole::attachedTo(&browser), &console);

    // Created after the console, so that only edits made by the appends are counted.
    QSignalSpy edits(browser.document(), &QTextDocument::contentsChange);
    QStringList lines;
    for (int i = 0; i < 500; ++i) {
        lines.append(QStringLiteral("windeployqt line %1").arg(i));
        console.appendLine(lines.last());
    }
    // Nothing has run the event loop yet: the browser has not been touched,
    // but a reader of the console already sees every line.
    QCOMPARE(browser.toPlainText(), QString());
    QCOMPARE(edits.count(), 0);

    // Runs the event loop until the text matches or the time is up; the 500 lines must then have
    // arrived in a single change.
    QTRY_COMPARE(browser.toPlainText(), lines.join(QLatin1Char('\n')));
    QCOMPARE(edits.count(), 1);
    QCOMPARE(console.text(), lines.join(QLatin1Char('\n')));

    console.appendLine(QStringLiteral("later"));
    // One line is still pending here, and text() must join it to the shown ones with a single line
    // break.
    QCOMPARE(console.text(), lines.join(QLatin1Char('\n')) + QStringLiteral("\nlater"));
}

void LogConsoleTest::scrollFollowsOnlyAConsoleAtTheBottom_data()
{
    QTest::addColumn<bool>("operatorScrolledUp");

    QTest::newRow("at the bottom") << false;
    QTest::newRow("scrolled up") << true;
}

void LogConsoleTest::scrollFollowsOnlyAConsoleAtTheBottom()
{
    QFETCH(bool, operatorScrolledUp);

    QTextBrowser browser;
    // Small enough that 100 lines overflow the view and give the scroll bar a range.
    browser.resize(300, 120);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    LogConsole console(&browser);
    for (int i = 0; i < 100; ++i)
        console.appendLine(QStringLiteral("line %1").arg(i));
    QScrollBar *const scrollBar = browser.verticalScrollBar();
    QTRY_VERIFY(scrollBar->maximum() > 0);
    QCOMPARE(scrollBar->value(), scrollBar->maximum());

    // A third of the range is neither top nor bottom: with a maximum of 90 the bar stands at 30
    // and must still be there after the second batch.
    const int scrolledTo = scrollBar->maximum() / 3;
    if (operatorScrolledUp)
        scrollBar->setValue(scrolledTo);
    // The maximum grows only once the new lines are laid out, so waiting for it to pass this value
    // keeps the checks below from running too early.
    const int maximumBefore = scrollBar->maximum();

    for (int i = 0; i < 100; ++i)
        console.appendLine(QStringLiteral("more %1").arg(i));
    QTRY_VERIFY(scrollBar->maximum() > maximumBefore);

    if (operatorScrolledUp)
        QCOMPARE(scrollBar->value(), scrolledTo);
    else
        QCOMPARE(scrollBar->value(), scrollBar->maximum());
}

QTEST_MAIN(LogConsoleTest)
#include "tst_logconsole.moc"

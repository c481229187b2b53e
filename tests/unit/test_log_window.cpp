// SPDX-License-Identifier: MIT

#include "log/Log.h"
#include "log/LogUnit.h"
#include "tests/unit/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextLayout>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace korvane {

namespace {

// Each test gets its own window, still hidden. View(), Select() and TopLine() go through redMain,
// which is null until the window is first shown, so a test calls Show() before any of them.
class LogWindow : public testing::Test
{
protected:
    void SetUp() override { log = std::make_unique<TfrmLog>(); }

    void Show()
    {
        log->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(log.get()));
    }

    // Hands over the lines first to last, both included, without showing them: they stay pending
    // until a tick moves them into the view.
    void Queue(int first, int last)
    {
        for (int i = first; i <= last; ++i)
            log->OnLogMessage(qPrintable(QStringLiteral("line %1\n").arg(i)));
    }

    // Runs the timer's slot by name. Window and test share a thread, so the call is direct and the
    // view is up to date when it returns. The window's own timer still runs beside it whenever
    // events are processed.
    void Tick() { QMetaObject::invokeMethod(log.get(), "tmrUpdateTimer"); }

    QString View() const { return log->redMain->toPlainText(); }

    // Selects the view's characters from start to end, as a drag does.
    void Select(int start, int end)
    {
        QTextCursor selection(log->redMain->document());
        selection.setPosition(start);
        selection.setPosition(end, QTextCursor::KeepAnchor);
        log->redMain->setTextCursor(selection);
    }

    static QString Lines(int first, int last)
    {
        QString text;
        for (int i = first; i <= last; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        return text;
    }

    // The index, from 0, of the log line at the view's top edge. It counts text blocks, so a
    // wrapped line counts once.
    int TopLine() const { return log->redMain->cursorForPosition(QPoint(0, 0)).blockNumber(); }

    std::unique_ptr<TfrmLog> log;
};

} // namespace

TEST_F(LogWindow, LinesQueuedWhileHiddenAppearAtTheNextTickAfterShowing)
{
    EXPECT_EQ(log->windowTitle(), "Korvane Log");
    EXPECT_EQ(log->redMain, nullptr) << "the view is made as the window is first shown";
    log->maxUiLogLines = 3;
    Queue(1, 5);
    Tick();

    Show();
    EXPECT_TRUE(log->chbAutoScroll->isChecked());
    // No Tick() here on purpose: the lines have to arrive through the window's own timer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !View().isEmpty(); }, 1000)) << "no tick within a second";
    EXPECT_EQ(View(), Lines(3, 5));

    const QTextBlock first = log->redMain->document()->firstBlock();
    const QTextCharFormat format = first.begin().fragment().charFormat();
    // Courier New first, wherever the system has it.
    const QStringList families = format.fontFamilies().toStringList();
    EXPECT_TRUE(families.value(0) == "Courier New" || !QFontDatabase::hasFamily(QStringLiteral("Courier New")))
        << families.join(u',').toStdString();
    // Whatever stands in for Courier New, the lines show in a fixed-pitch face.
    EXPECT_TRUE(QFontInfo(format.font()).fixedPitch()) << QFontInfo(format.font()).family().toStdString();
    EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush)) << "lines use the view's text colour";
}

// The design's size at first, and a smallest size of 200 by 80 that a drag
// cannot go below; the bottom panel's controls at their places.
TEST_F(LogWindow, OpensAtTheDesignedSizeAndShrinksNoFurtherThanItsMinimum)
{
    EXPECT_EQ(log->size(), QSize(792, 294));
    Show();
    EXPECT_EQ(log->btnClear->geometry(), QRect(8, 6, 73, 20));
    EXPECT_EQ(log->chbAutoScroll->geometry(), QRect(103, 6, 97, 17));
    // The last size is the minimum itself, which shows that the window can really get down to it
    // and does not stop short.
    for (const QSize &asked : {QSize(100, 40), QSize(199, 79), QSize(200, 80)}) {
        log->resize(asked);
        EXPECT_EQ(log->size(), QSize(200, 80)) << asked.width() << " x " << asked.height();
    }
}

// Idle, the window wakes twice a second, not as often as it can: a timer
// without its interval kept a whole core busy.
TEST_F(LogWindow, IdleItWakesTwiceASecond)
{
    Show();
    QSignalSpy ticks(log->tmrUpdate, &QTimer::timeout);
    QTest::qWait(1200);
    // Two wakes fit in 1200 ms at one each half second; the third allowed is slack for timing.
    EXPECT_LE(ticks.count(), 3);
}

// A line longer than the view is wide goes on below, whole, rather than
// past the view's right edge.
TEST_F(LogWindow, ALongLineWrapsAtTheViewsWidth)
{
    Show();
    const QString word = QStringLiteral("compressed ");
    log->OnLogMessage(qPrintable(word.repeated(60) + QLatin1Char('\n')));
    Tick();
    const QTextBlock block = log->redMain->document()->firstBlock();
    // All 660 characters are in one block, so the several lines counted next come from wrapping
    // and not from the text being split up.
    ASSERT_EQ(block.text(), word.repeated(60));
    EXPECT_GT(block.layout()->lineCount(), 1);
    EXPECT_FALSE(log->redMain->horizontalScrollBar()->isVisible());
}

TEST_F(LogWindow, CapacityZeroKeepsNothingNew)
{
    Show();
    Queue(1, 1);
    Tick();
    log->maxUiLogLines = 0;
    Queue(2, 4);
    Tick();
    EXPECT_EQ(View(), Lines(1, 1));
}

TEST_F(LogWindow, LoweredCapacityDropsOneEntryPerNewLine)
{
    Show();
    log->maxUiLogLines = 10;
    Queue(1, 6);
    log->maxUiLogLines = 2;
    Queue(7, 7); // drops line 1 only
    log->maxUiLogLines = 10;
    Tick();
    EXPECT_EQ(View(), Lines(2, 7));

    log->maxUiLogLines = 3;
    Tick(); // nothing pending: the view is not trimmed yet
    EXPECT_EQ(View(), Lines(2, 7));
    Queue(8, 8);
    Tick();
    EXPECT_EQ(View(), Lines(6, 8));
}

TEST_F(LogWindow, AutoScrollCollapsesTheSelectionOnlyWhenLinesArrive)
{
    Show();
    Queue(1, 60);
    Tick();
    Select(3, 9);

    Tick();
    EXPECT_EQ(log->redMain->textCursor().selectedText(), "e 1\u2029li");

    Queue(61, 61);
    Tick();
    const QTextCursor cursor = log->redMain->textCursor();
    EXPECT_FALSE(cursor.hasSelection());
    // The document's count includes a closing paragraph separator, so the last place a caret can
    // stand is one less.
    EXPECT_EQ(cursor.position(), log->redMain->document()->characterCount() - 1);
    EXPECT_TRUE(log->redMain->viewport()->rect().contains(log->redMain->cursorRect())) << "caret scrolled into view";
}

TEST_F(LogWindow, WithoutAutoScrollTheTopLineIndexStays)
{
    Show();
    log->chbAutoScroll->setChecked(false);
    log->maxUiLogLines = 100;
    Queue(1, 100);
    Tick();
    Select(0, 6);
    log->redMain->verticalScrollBar()->setValue(10);
    ASSERT_EQ(TopLine(), 10);

    // Twenty lines arrive and twenty leave the top: index 10 now shows line 31.
    Queue(101, 120);
    Tick();
    EXPECT_EQ(TopLine(), 10);
    EXPECT_EQ(log->redMain->cursorForPosition(QPoint(0, 0)).block().text(), "line 31");
    EXPECT_EQ(log->redMain->textCursor().selectedText(), "line 2");
}

TEST_F(LogWindow, WithoutAutoScrollTheSelectionStaysAsLinesArrive)
{
    Show();
    log->chbAutoScroll->setChecked(false);
    Queue(1, 10);
    Tick();
    Select(3, 9);
    // One tick for each line, so that a selection that slips a little at every update would show.
    // No line leaves the top here, so the same offsets still hold the same text.
    for (int line = 11; line < 14; ++line) {
        Queue(line, line);
        Tick();
        EXPECT_EQ(log->redMain->textCursor().selectedText(), "e 1\u2029li") << "after line " << line;
    }
}

TEST_F(LogWindow, ClearEmptiesTheViewButNotTheQueue)
{
    Show();
    Queue(1, 3);
    Tick();
    Queue(4, 5);
    QTest::mouseClick(log->btnClear, Qt::LeftButton);
    EXPECT_EQ(View(), "");
    Tick();
    EXPECT_EQ(View(), Lines(4, 5));
}

TEST_F(LogWindow, CopyPutsTheSelectionOnTheClipboard)
{
    Show();
    Queue(1, 2);
    Tick();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    log->redMain->moveCursor(QTextCursor::End);
    log->miCopy->trigger();
    // Copying with nothing selected empties the clipboard; it does not leave the earlier text
    // there.
    EXPECT_EQ(QApplication::clipboard()->text(), "");

    log->redMain->selectAll();
    log->miCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), Lines(1, 2));
}

// The keyboard moves a caret through the lines and selects with it, and a
// screen reader is told where it is.
// A screen reader's questions at and past the ends of the lines are
// answered within the text, with nothing printed; a line is a line.
TEST_F(LogWindow, ScreenReadersAskAtTheEndsOfTheLinesUnwarned)
{
    log->OnLogMessage("2020-01-02 03:04:05.006 Application started\n");
    Show();
    Tick();
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(log->redMain)->textInterface();
    ASSERT_TRUE(text);
    const int count = text->characterCount();
    // 24 characters of time prefix, 19 of message and the line break. Offset 43 is the break, and
    // 44 is the end of the text, in the empty last paragraph.
    ASSERT_EQ(count, 44);
    // Static because a Qt message handler is a plain function pointer, so the lambda below can
    // capture nothing. Being static it outlives the test, hence the clear() for a repeated run.
    static QStringList printed;
    printed.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { printed << m; });
    int start = 0, end = 0;
    for (int offset = -1; offset <= count + 1; ++offset) {
        for (const auto boundary :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
              QAccessible::LineBoundary, QAccessible::ParagraphBoundary, QAccessible::NoBoundary}) {
            text->textAtOffset(offset, boundary, &start, &end);
            text->textBeforeOffset(offset, boundary, &start, &end);
            text->textAfterOffset(offset, boundary, &start, &end);
        }
        text->attributes(offset, &start, &end);
        text->characterRect(offset);
    }
    // The handler is process-wide, so the earlier one goes back before the checks, whose own
    // messages would otherwise be swallowed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(printed, QStringList());
    // A log line is a paragraph, however the view wraps it.
    EXPECT_EQ(text->textAtOffset(3, QAccessible::ParagraphBoundary, &start, &end),
              QStringLiteral("2020-01-02 03:04:05.006 Application started"));
    EXPECT_EQ(std::pair(start, end), std::pair(0, 43));
    EXPECT_EQ(text->textAfterOffset(3, QAccessible::ParagraphBoundary, &start, &end), QString());
    EXPECT_EQ(std::pair(start, end), std::pair(44, 44)) << "the paragraph after it, which is empty";
    EXPECT_EQ(text->textBeforeOffset(3, QAccessible::ParagraphBoundary, &start, &end), QString());
    // A start of -1 says that there is no paragraph before the first, unlike the empty one after
    // it, which has a real position.
    EXPECT_EQ(start, -1);
}

TEST_F(LogWindow, TheKeyboardMovesACaretThatScreenReadersFollow)
{
    Show();
    log->chbAutoScroll->setChecked(false);
    log->OnLogMessage("first line\n");
    log->OnLogMessage("second line here\n");
    Tick();
    log->redMain->setFocus();
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(log->redMain);
    ASSERT_TRUE(view && view->textInterface());
    // Each move starts where the one before ended, so their order matters. "first line" fills 0 to
    // 10 and "second line here" 11 to 27: Down keeps column 10 and lands on 11 + 10 = 21, and
    // Ctrl+Right from 11 skips "second " to 18.
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int caret;
    } moves[] = {
        {Qt::Key_Home, Qt::ControlModifier, 0},   {Qt::Key_End, Qt::NoModifier, 10},
        {Qt::Key_Down, Qt::NoModifier, 21},       {Qt::Key_Home, Qt::NoModifier, 11},
        {Qt::Key_Right, Qt::ControlModifier, 18}, {Qt::Key_Right, Qt::NoModifier, 19},
    };
    for (const auto &move : moves) {
        QTest::keyClick(log->redMain, Qt::Key(move.key), move.modifiers);
        EXPECT_EQ(log->redMain->textCursor().position(), move.caret) << move.key;
        EXPECT_EQ(view->textInterface()->cursorPosition(), move.caret) << move.key;
    }
    // Selected by keyboard, and copied by it.
    QTest::keyClick(log->redMain, Qt::Key_End, Qt::ShiftModifier);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(log->redMain, Qt::Key_C, Qt::ControlModifier);
    // From 19, Shift+End selects up to 27, which leaves out the "l" of "line".
    EXPECT_EQ(QApplication::clipboard()->text(), "ine here");
    EXPECT_EQ(View(), "first line\nsecond line here\n");
}

TEST_F(LogWindow, ThreadsLogWhileTicksRun)
{
    Show();
    constexpr int Threads = 4;
    constexpr int PerThread = 500;
    // Room for all 2000 lines, so that none is dropped for want of space and the exact count below
    // holds.
    log->maxUiLogLines = Threads * PerThread;
    // Starts from a new logger, without a file or sink set earlier. The sink holds a bare pointer
    // to the window, so the logger is destroyed again before the fixture frees the window.
    CLog::Destroy();
    CLog::Instance()->OnLog = [window = log.get()](const char *line) { window->OnLogMessage(line); };

    std::atomic<int> running{Threads};
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([t, &running] {
            for (int i = 0; i < PerThread; ++i)
                CLog::Instance()->Write("thread %d line %d", t, i);
            // Counted down after the thread's last write, so once the loop below sees zero, every
            // line has been handed over.
            --running;
        });
    while (running > 0) {
        Tick();
        QCoreApplication::processEvents();
    }
    for (std::thread &writer : writers)
        writer.join();
    // Takes in the lines that came between the loop's last tick and the end of the last writer.
    Tick();
    CLog::Destroy();

    const QStringList lines = View().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), Threads * PerThread);
    // The blanks around the number tie it to the end of the time prefix and to the whole message,
    // so a line torn or mixed with another thread's would be missing from the count.
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(lines.filter(QStringLiteral(" thread %1 line ").arg(t)).size(), PerThread);
}

TEST_F(LogWindow, IsAWindowToScreenReadersAndStaysInsideTheScreen)
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(log.get());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);

    // Left far outside the screen, it comes back inside on the next opening.
    Show();
    log->move(5000, -400);
    // The position is put right on showing, not on moving, so the window has to be hidden and
    // shown again.
    log->hide();
    Show();
    const QRect area = log->screen()->availableGeometry();
    // Checked with the frame, so that the title bar too is within reach and not just the contents.
    EXPECT_TRUE(area.contains(log->frameGeometry())) << log->frameGeometry().x() << "," << log->frameGeometry().y();
}

} // namespace korvane

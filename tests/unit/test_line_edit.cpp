// SPDX-License-Identifier: MIT

#include "widgets/LineEditText.h"
#include "widgets/DesignFont.h"
#include "widgets/LongLineEdit.h"
#include "tests/unit/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace korvane {

namespace {

// A million characters: far past what is laid out at once.
const int Long = 1 << 20;

QString LongText()
{
    QString text;
    text.reserve(Long);
    for (int i = 0; i < Long; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

} // namespace

TEST(LineEditText, TheBoundCutsWhatIsInsertedAndSaysSo)
{
    LineEditText line(5);
    EXPECT_TRUE(line.Insert(QStringLiteral("abc")));
    line.Select(1, 2); // "b" gives way, so three more fit
    EXPECT_EQ(line.Room(), 3);
    EXPECT_FALSE(line.Insert(QStringLiteral("wxyz")));
    EXPECT_EQ(line.Text(), QStringLiteral("awxyc"));
    EXPECT_EQ(line.Cursor(), 4);
    EXPECT_FALSE(line.Insert(QStringLiteral("q")));
    EXPECT_EQ(line.Text(), QStringLiteral("awxyc"));

    // A cut never leaves half of a surrogate pair.
    LineEditText pair(3);
    EXPECT_FALSE(pair.Insert(QStringLiteral("ab\U0001F600")));
    EXPECT_EQ(pair.Text(), QStringLiteral("ab"));

    // A bound under the text's length cuts the text.
    line.SetMaxLength(2);
    EXPECT_EQ(line.Text(), QStringLiteral("aw"));
    EXPECT_FALSE(line.CanUndo());
}

TEST(LineEditText, ARunOfKeysIsUndoneAtOnce)
{
    // Typed, corrected with Backspace past what was typed, deleted forward:
    // one step, as in QLineEdit.
    LineEditText line(100);
    line.SetText(QStringLiteral("one two"));
    line.MoveCursor(3, false);
    for (const QChar c : QStringLiteral("ce"))
        line.Insert(c, true);
    line.Remove(2, 5, true); // Backspace three times: "ec", then "e" of "one"
    line.Remove(2, 3, true); // Delete: the blank
    EXPECT_EQ(line.Text(), QStringLiteral("ontwo"));
    line.Undo();
    EXPECT_EQ(line.Text(), QStringLiteral("one two"));
    EXPECT_EQ(line.Cursor(), 3);
    EXPECT_FALSE(line.CanUndo());
    line.Redo();
    EXPECT_EQ(line.Text(), QStringLiteral("ontwo"));

    // A move of the caret ends the run.
    line.Remove(1, 2, true);
    line.MoveCursor(0, false);
    line.Remove(0, 1, true);
    line.Undo();
    EXPECT_EQ(line.Text(), QStringLiteral("otwo"));
}

TEST(LineEditText, TypingIsUndoneAsOneStepAndEditsOneByOne)
{
    LineEditText line(100);
    line.SetText(QStringLiteral("one two"));
    line.Select(4, 7);
    for (const QChar c : QStringLiteral("six"))
        line.Insert(c, true);
    EXPECT_EQ(line.Text(), QStringLiteral("one six"));
    line.MoveCursor(0, false);
    line.Insert(QStringLiteral("pasted "));
    line.Remove(0, 1);
    EXPECT_EQ(line.Text(), QStringLiteral("asted one six"));

    line.Undo();
    EXPECT_EQ(line.Text(), QStringLiteral("pasted one six"));
    line.Undo();
    EXPECT_EQ(line.Text(), QStringLiteral("one six"));
    line.Undo(); // the typing, with the selection it replaced
    EXPECT_EQ(line.Text(), QStringLiteral("one two"));
    EXPECT_EQ(std::pair(line.Anchor(), line.Cursor()), std::pair(4, 7));
    EXPECT_FALSE(line.CanUndo());

    line.Redo();
    EXPECT_EQ(line.Text(), QStringLiteral("one six"));
    EXPECT_EQ(line.Cursor(), 7);
    // A new edit drops what was undone.
    line.Insert(QStringLiteral("!"));
    EXPECT_FALSE(line.CanRedo());
    line.Undo();
    line.Undo();
    EXPECT_EQ(line.Text(), QStringLiteral("one two"));
}

TEST(LineEditText, TheUndoStepsKeepTheNewestWithinTheirBounds)
{
    // Two pastes of five million characters: the second's step alone holds
    // ten million, so the first one's goes.
    const int big = 5 * 1000 * 1000;
    LineEditText line(big + 1);
    line.Insert(QString(big, QLatin1Char('a')));
    line.Select(0, big);
    line.Insert(QString(big, QLatin1Char('b')));
    line.Undo();
    EXPECT_EQ(line.Text(), QString(big, QLatin1Char('a')));
    EXPECT_FALSE(line.CanUndo());
    line.Redo();
    EXPECT_EQ(line.Text(), QString(big, QLatin1Char('b')));

    // Steps past the ten thousandth go, oldest first.
    line.SetText(QString(10001, QLatin1Char('x')));
    for (int i = 0; i < 10001; ++i)
        line.Remove(0, 1);
    int undone = 0;
    for (; line.CanUndo(); ++undone)
        line.Undo();
    EXPECT_EQ(undone, 10000);
    EXPECT_EQ(line.Text().size(), 10000);
}

// What the edit draws, beside what QLineEdit draws for the same text in the
// face that the program gives it: the same frame, text, scroll and selection.
TEST(LongLineEdit, DrawsAsQLineEditDoes)
{
    struct Case
    {
        const char *name;
        QString text;
        int selectionStart;
        int selectionLength;
    };
    const QString longer = QStringLiteral("The quick brown fox jumps over the lazy dog, twice over the lazy dog");
    for (const Case &c : {Case{"short", QStringLiteral("abcdef"), -1, 0}, Case{"scrolled to the end", longer, -1, 0},
                          Case{"selected backwards", longer, 60, -20},
                          Case{"right to left", QStringLiteral("\u05e9\u05dc\u05d5\u05dd abc"), -1, 0}}) {
        QLineEdit reference(c.text);
        LongLineEdit edit(c.text);
        for (QWidget *widget : {static_cast<QWidget *>(&reference), static_cast<QWidget *>(&edit)}) {
            widget->setFont(FixedPitchDesignFont());
            widget->resize(160, 22);
        }
        if (c.selectionStart >= 0) {
            reference.setSelection(c.selectionStart, c.selectionLength);
            edit.setSelection(c.selectionStart, c.selectionLength);
        }
        EXPECT_EQ(edit.grab().toImage(), reference.grab().toImage()) << c.name;
    }
}

// A million characters, from their end back past where the first stretch
// laid out ends: the caret stays in view, and once it reaches the view's
// left end the text moves by one character a key, without a jump.
TEST(LongLineEdit, TheViewFollowsTheCaretSteadilyThroughALongText)
{
    LongLineEdit edit(QString{});
    edit.setMaxLength(Long);
    edit.setText(QString(Long, QLatin1Char('x')));
    edit.resize(160, 22);
    edit.end(false);
    const QRect view = edit.contentsRect();
    int leftEnd = -1;
    for (int i = 1; i <= 9000; ++i) {
        QTest::keyClick(&edit, Qt::Key_Left);
        ASSERT_EQ(edit.cursorPosition(), Long - i);
        const QRect at = edit.CharacterRect(edit.cursorPosition());
        ASSERT_TRUE(view.contains(at.topLeft())) << "after " << i << " presses";
        if (leftEnd < 0 && i > 100)
            leftEnd = at.left();
        if (leftEnd >= 0) {
            ASSERT_NEAR(at.left(), leftEnd, 1) << "after " << i << " presses"; // scrolled in whole pixels
        }
    }
    // The far start is laid out only when the caret goes there.
    EXPECT_TRUE(edit.CharacterRect(0).isNull());
    QTest::keyClick(&edit, Qt::Key_Home);
    EXPECT_FALSE(edit.CharacterRect(0).isNull());
    EXPECT_TRUE(edit.CharacterRect(Long - 1).isNull());
}

// Selecting, copying, replacing and undoing the whole of a million
// characters, with the keys a user has.
TEST(LongLineEdit, KeysWorkOnTheWholeOfALongText)
{
    const QString text = LongText();
    LongLineEdit edit(QString{});
    edit.setMaxLength(Long);
    edit.setText(text);
    edit.resize(160, 22);
    QSignalSpy edited(&edit, &LongLineEdit::textEdited);
    QSignalSpy selected(&edit, &LongLineEdit::selectionChanged);

    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(selected.count(), 0) << "the caret moved, and nothing was selected";
    QTest::keyClick(&edit, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(edit.selectedText(), text.left(Long - 1));
    EXPECT_EQ(selected.count(), 1);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text.left(Long - 1));

    QTest::keyClicks(&edit, QStringLiteral("ab"));
    EXPECT_EQ(edit.text(), QStringLiteral("ab") + text.right(1));
    EXPECT_EQ(edited.count(), 2);
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), text);
    EXPECT_EQ(edit.selectedText(), text.left(Long - 1));

    // Words move the caret within the stretch laid out.
    edit.setText(QStringLiteral("one two three"));
    edit.home(false);
    QTest::keyClick(&edit, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(edit.cursorPosition(), 4);
    QTest::keyClick(&edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("one three"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("one thre"));
}

TEST(LongLineEdit, TheMousePlacesTheCaretAndSelects)
{
    LongLineEdit edit(QStringLiteral("alpha beta gamma"));
    edit.resize(200, 22);
    const QRect b = edit.CharacterRect(6);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(b.left() + 1, b.center().y()));
    EXPECT_EQ(edit.cursorPosition(), 6);
    const QRect g = edit.CharacterRect(11);
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::ShiftModifier, QPoint(g.left() + 1, g.center().y()));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("beta "));
    QTest::mouseDClick(&edit, Qt::LeftButton, {}, g.center());
    EXPECT_EQ(edit.selectedText(), QStringLiteral("gamma"));
}

// The clipboard keys as a user has them: a cut keeps what it removes, and a
// paste of nothing (an empty clipboard, or one that holds only an image)
// changes nothing and says nothing.
TEST(LongLineEdit, CutKeepsWhatItTakesAndAnEmptyPasteDoesNothing)
{
    struct Key
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Key &k :
         {Key{"Ctrl+X", Qt::Key_X, Qt::ControlModifier}, Key{"Shift+Del", Qt::Key_Delete, Qt::ShiftModifier}}) {
        LongLineEdit edit(QStringLiteral("abcdef"));
        QApplication::clipboard()->setText(QStringLiteral("held before"));
        edit.setSelection(1, 3);
        QTest::keyClick(&edit, k.key, k.modifiers);
        EXPECT_EQ(edit.text(), QStringLiteral("aef")) << k.name;
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bcd")) << k.name;
    }
    struct Clipboard
    {
        const char *name;
        std::function<void()> fill;
    };
    for (const Clipboard &c : {Clipboard{"empty", [] { QApplication::clipboard()->clear(); }},
                               Clipboard{"an image", [] {
                                             QImage image(4, 4, QImage::Format_RGB32);
                                             image.fill(Qt::red);
                                             QApplication::clipboard()->setImage(image);
                                         }}}) {
        LongLineEdit edit(QStringLiteral("abc"));
        edit.setMaxLength(10);
        edit.setCursorPosition(1);
        QSignalSpy rejected(&edit, &LongLineEdit::inputRejected);
        QSignalSpy edited(&edit, &LongLineEdit::textEdited);
        c.fill();
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), QStringLiteral("abc")) << c.name;
        EXPECT_EQ(rejected.count(), 0) << c.name << ": a paste of nothing was told as cut";
        EXPECT_EQ(edited.count(), 0) << c.name;
    }
}

// In a text longer than the field, the view moves only when the caret would
// leave it: Home then Right keeps the start where it is.
TEST(LongLineEdit, TheViewStaysWhileTheCaretIsInIt)
{
    LongLineEdit edit(QStringLiteral("The quick brown fox jumps over the lazy dog, twice over the lazy dog"));
    edit.resize(160, 22);
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_Home);
    const QRect first = edit.CharacterRect(0);
    ASSERT_TRUE(edit.contentsRect().contains(first.center()));
    for (int i = 1; i <= 5; ++i) {
        QTest::keyClick(&edit, Qt::Key_Right);
        EXPECT_EQ(edit.CharacterRect(0), first) << "after " << i << " presses of Right";
        EXPECT_TRUE(edit.contentsRect().contains(edit.CharacterRect(i).center())) << "the caret left the view";
    }
}

// A third click selects the whole line only soon after a double click.
TEST(LongLineEdit, ATripleClickSelectsTheLineOnlyInTime)
{
    LongLineEdit edit(QStringLiteral("alpha beta gamma"));
    edit.resize(200, 22);
    const QPoint at = edit.CharacterRect(7).center();
    QTest::mouseDClick(&edit, Qt::LeftButton, {}, at);
    ASSERT_EQ(edit.selectedText(), QStringLiteral("beta"));
    QTest::mouseClick(&edit, Qt::LeftButton, {}, at);
    EXPECT_EQ(edit.selectedText(), edit.text()) << "the third click in time";

    QTest::mouseDClick(&edit, Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, at);
    EXPECT_FALSE(edit.hasSelectedText()) << "a click long after a double click selected "
                                         << edit.selectedText().toStdString();
    EXPECT_EQ(edit.cursorPosition(), edit.PositionAt(at));
}

TEST(LongLineEdit, APastePastTheBoundTakesWhatFitsAndSaysSo)
{
    LongLineEdit edit(QStringLiteral("[]"));
    edit.setMaxLength(10);
    edit.setCursorPosition(1);
    QSignalSpy rejected(&edit, &LongLineEdit::inputRejected);
    QApplication::clipboard()->setText(QString(20, QLatin1Char('z')));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QLatin1Char('[') + QString(8, QLatin1Char('z')) + QLatin1Char(']'));
    EXPECT_EQ(rejected.count(), 1);
    // The paste is one step to undo.
    edit.undo();
    EXPECT_EQ(edit.text(), QStringLiteral("[]"));
}

TEST(LongLineEdit, InputMethodsComposeAtTheCaretAndCommitThere)
{
    LongLineEdit edit(QStringLiteral("abcdef"));
    edit.resize(160, 22);
    edit.setCursorPosition(1);
    QInputMethodEvent composing(QStringLiteral("WW"), {});
    QApplication::sendEvent(&edit, &composing);
    EXPECT_EQ(edit.text(), QStringLiteral("abcdef")) << "what is composed is not text yet";
    // It is shown at the caret, and the caret after it.
    LongLineEdit shown(QStringLiteral("aWWbcdef"));
    shown.resize(160, 22);
    EXPECT_NEAR(edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().left() + 1, shown.CharacterRect(3).left(), 1);

    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u4f60"));
    QApplication::sendEvent(&edit, &committed);
    EXPECT_EQ(edit.text(), QStringLiteral("a\u4f60bcdef"));
    EXPECT_EQ(edit.cursorPosition(), 2);
    EXPECT_EQ(edit.inputMethodQuery(Qt::ImSurroundingText).toString(), edit.text());

    // Composed over a selection, the commits replace it, and are undone
    // at once as typing is.
    edit.setText(QStringLiteral("abcdef"));
    edit.setSelection(1, 3);
    for (const QString &commit : {QStringLiteral("X"), QStringLiteral("Y")}) {
        QInputMethodEvent composed(commit, {});
        QApplication::sendEvent(&edit, &composed);
        QInputMethodEvent done;
        done.setCommitString(commit);
        QApplication::sendEvent(&edit, &done);
    }
    EXPECT_EQ(edit.text(), QStringLiteral("aXYef"));
    edit.undo();
    EXPECT_EQ(edit.text(), QStringLiteral("abcdef"));
}

TEST(LongLineEdit, TheContextMenuOffersWhatQLineEditsDoes)
{
    LongLineEdit edit(QStringLiteral("abc"));
    edit.resize(160, 22);
    edit.setSelection(0, 2);
    QApplication::clipboard()->setText(QStringLiteral("z"));
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&edit, &request);
    auto *menu = edit.findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            entries << action->objectName() + (action->isEnabled() ? "" : " (off)");
    EXPECT_EQ(entries, QStringList({"edit-undo (off)", "edit-redo (off)", "edit-cut", "edit-copy", "edit-paste",
                                    "edit-delete", "edit-select-all"}));
    menu->findChild<QAction *>(QStringLiteral("edit-paste"))->trigger();
    EXPECT_EQ(edit.text(), QStringLiteral("zc"));
    menu->close();
}

} // namespace korvane

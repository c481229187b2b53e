// SPDX-License-Identifier: MIT

#include "widgets/AccessibleControls.h"
#include "widgets/DesignFont.h"
#include "widgets/HandlerGuard.h"
#include "widgets/Screens.h"
#include "widgets/LongLineEdit.h"
#include "tests/unit/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <utility>

namespace korvane {

// With two monitors the primary one comes first, where a window whose place
// is on no connected screen goes back to (test_widgets_two_screens runs
// this on two).
TEST(Screens, ThePrimaryScreenComesFirst)
{
    if (QGuiApplication::screens().size() < 2)
        GTEST_SKIP() << "one screen here";
    const std::vector<ScreenArea> screens = ConnectedScreens();
    ASSERT_EQ(screens.size(), std::size_t(QGuiApplication::screens().size()));
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(QRect(screens[0].left, screens[0].top, screens[0].width, screens[0].height), primary);
}

TEST(HandlerGuard, EscapedExceptionsAreReportedAndTheProgramGoesOn)
{
    SetAppTitle(QStringLiteral("Demotool"));
    auto boxes = CloseMessageBoxes([] { RunHandler([] { throw Exception("Disk on fire"); }); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Disk on fire");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].title, "Demotool");

    // Wide enough for its title, with the title bar's icon and buttons,
    // with an icon of its own or without.
    SetAppTitle(QStringLiteral("Averyveryverylongprogramname"));
    boxes = CloseMessageBoxes([] {
        ShowMessage(QStringLiteral("x"));
        RunHandler([] { throw Exception("x"); });
    });
    ASSERT_EQ(boxes.size(), 2u);
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    for (const SeenBox &box : boxes)
        EXPECT_GE(box.width, title.horizontalAdvance(box.title) + 4 * title.height()) << box.icon;
    SetAppTitle(QStringLiteral("Demotool"));

    boxes = CloseMessageBoxes([] { RunHandler([] { throw 42; }); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
}

// A screen reader asks for the character, word, sentence or line at, before
// and after an offset; the answer is a piece of the text that holds it.
TEST(AccessibleControls, TextPiecesCoverTheOffsetAndEndAtTheText)
{
    struct Case
    {
        const char *text;
        int offset;
        QAccessible::TextBoundaryType boundary;
        int start, end;
    };
    const Case cases[] = {
        {"abcdef hij", 9, QAccessible::WordBoundary, 7, 10},
        {"abcdef hij", 6, QAccessible::WordBoundary, 6, 7},
        {"abcdef hij", 10, QAccessible::WordBoundary, 10, 10}, // the caret after the text
        {"abcdef hij", 11, QAccessible::WordBoundary, 10, 10},
        {"abcdef hij", -1, QAccessible::WordBoundary, -1, -1},
        {" a", 0, QAccessible::WordBoundary, 0, 1},
        {"78, 9C, 4B", 4, QAccessible::WordBoundary, 4, 6},
        {"", 0, QAccessible::WordBoundary, 0, 0},
        {"abcdef hij", 9, QAccessible::CharBoundary, 9, 10},
        {"Hi. There", 8, QAccessible::SentenceBoundary, 4, 9},
        {"Hi. There", 9, QAccessible::SentenceBoundary, 9, 9},
        {"abcdef hij", 3, QAccessible::LineBoundary, 0, 10},
        {"abcdef hij", 3, QAccessible::ParagraphBoundary, 0, 10},
        {"abcdef hij", 10, QAccessible::LineBoundary, 10, 10},
    };
    for (const Case &c : cases) {
        const TextPiece piece = TextPieceAt(QString::fromUtf8(c.text), c.offset, c.boundary);
        EXPECT_EQ(piece.start, c.start) << c.text << " at " << c.offset << " by " << c.boundary;
        EXPECT_EQ(piece.end, c.end) << c.text << " at " << c.offset << " by " << c.boundary;
    }
    // A character outside the basic plane is one piece of two code units.
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80"
                                            "b");
    EXPECT_EQ(TextPieceAt(emoji, 2, QAccessible::CharBoundary).start, 1);
    EXPECT_EQ(TextPieceAt(emoji, 2, QAccessible::CharBoundary).end, 3);

    // Deep in a long text, pieces are found where they are; one longer than
    // the reach is cut where the reach ends.
    const QString runs =
        QString(100000, QLatin1Char('x')) + QStringLiteral(" hello ") + QString(100000, QLatin1Char('y'));
    EXPECT_EQ(TextPieceAt(runs, 100003, QAccessible::WordBoundary).start, 100001);
    EXPECT_EQ(TextPieceAt(runs, 100003, QAccessible::WordBoundary).end, 100006);
    EXPECT_EQ(TextPieceAt(runs, 100003, QAccessible::CharBoundary).start, 100003);
    EXPECT_EQ(TextPieceAt(runs, 50000, QAccessible::WordBoundary).start, 50000 - 4096);
    EXPECT_EQ(TextPieceAt(runs, 50000, QAccessible::WordBoundary).end, 50000 + 4096);
}

namespace {

template <typename Edit>
void AnswersEveryTextQueryWithItsWholeText()
{
    InstallAccessibleControls();
    Edit edit(QStringLiteral("abcdef hij"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface *text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(accessible->editableTextInterface(), nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    const int count = text->characterCount();
    EXPECT_EQ(text->text(0, count), edit.text());
    EXPECT_EQ(accessible->text(QAccessible::Value), edit.text());

    for (int offset = 0; offset <= count; ++offset) {
        int start = -2, end = -2;
        text->attributes(offset, &start, &end);
        EXPECT_EQ(start, 0) << "attributes at " << offset;
        EXPECT_EQ(end, count) << "attributes at " << offset << " leave a piece unread";
    }
    using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    for (Query query :
         {Query(&QAccessibleTextInterface::textAtOffset), Query(&QAccessibleTextInterface::textBeforeOffset),
          Query(&QAccessibleTextInterface::textAfterOffset)})
        for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                              QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary})
            for (int offset = -1; offset <= count + 1; ++offset) {
                int start = -2, end = -2;
                const QString piece = (text->*query)(offset, boundary, &start, &end);
                if (start < 0) {
                    EXPECT_TRUE(piece.isEmpty());
                    continue;
                }
                EXPECT_LE(start, end);
                EXPECT_LE(end, count);
                EXPECT_EQ(piece, edit.text().mid(start, end - start)) << offset << " by " << boundary;
            }
    int start = -2, end = -2;
    EXPECT_EQ(text->textAtOffset(count, QAccessible::WordBoundary, &start, &end), QString());
    EXPECT_EQ(start, count);
    EXPECT_EQ(end, count);
    EXPECT_EQ(text->textBeforeOffset(count, QAccessible::WordBoundary, &start, &end), QStringLiteral("hij"));
    EXPECT_EQ(text->textAfterOffset(3, QAccessible::WordBoundary, &start, &end), QStringLiteral(" "));
    EXPECT_EQ(text->textBeforeOffset(count, QAccessible::LineBoundary, &start, &end), QString());
    EXPECT_EQ(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), edit.text());
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, count);

    // The selection, read and made through the interface.
    EXPECT_TRUE(accessible->state().selectableText);
    EXPECT_EQ(text->selectionCount(), 0);
    edit.setSelection(2, 3);
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(2, 5));
    text->setSelection(0, 7, 10);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("hij"));
    text->removeSelection(0);
    EXPECT_FALSE(edit.hasSelectedText());

    // Editing through the interface is typing.
    accessible->editableTextInterface()->replaceText(0, 6, QStringLiteral("xyz"));
    EXPECT_EQ(edit.text(), QStringLiteral("xyz hij"));
    accessible->editableTextInterface()->insertText(3, QStringLiteral("!"));
    EXPECT_EQ(edit.text(), QStringLiteral("xyz! hij"));

    // Where the characters are drawn: one after another, each found again
    // at its left end.
    edit.resize(200, 22);
    edit.grab(); // QLineEdit places its text as it paints
    for (int offset = 0; offset < 7; ++offset) {
        const QRect at = text->characterRect(offset);
        const QRect next = text->characterRect(offset + 1);
        EXPECT_GT(at.width(), 0) << offset;
        EXPECT_NEAR(next.left(), at.left() + at.width(), 1) << offset;
        EXPECT_EQ(text->offsetAtPoint(QPoint(at.left() + 1, at.center().y())), offset);
    }
}

} // namespace

TEST(AccessibleControls, LineEditsAnswerEveryTextQueryWithTheirWholeText)
{
    AnswersEveryTextQueryWithItsWholeText<QLineEdit>();
    AnswersEveryTextQueryWithItsWholeText<LongLineEdit>();

    // A read-only edit refuses editing through the interface.
    QLineEdit edit(QStringLiteral("xyz hij"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&edit);
    edit.setReadOnly(true);
    accessible->editableTextInterface()->deleteText(0, 3);
    EXPECT_EQ(edit.text(), QStringLiteral("xyz hij"));
    EXPECT_TRUE(accessible->state().readOnly);
}

TEST(AccessibleControls, DropDownListsTellTheirValueAndTheirLabel)
{
    InstallAccessibleControls();
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Lines:"), &window);
    auto *box = new QComboBox(&window);
    label->setBuddy(box);
    box->addItems({QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("500")});
    box->setCurrentIndex(1);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Lines:"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("200"));
    ASSERT_NE(accessible->textInterface(), nullptr);
    EXPECT_EQ(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
              QStringLiteral("200"));
    ASSERT_NE(accessible->valueInterface(), nullptr);
    EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), 1);
    box->setCurrentIndex(2);
    EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), 2);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("500"));
    // The popup view alone, and each choice once, in it: a screen reader's
    // walk finds three items, each at its place of three.
    ASSERT_EQ(accessible->childCount(), 1);
    QAccessibleInterface *list = accessible->child(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->parent(), accessible);
    ASSERT_EQ(list->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *choice = list->child(i);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->role(), QAccessible::ListItem);
        EXPECT_EQ(choice->text(QAccessible::Name), box->itemText(i));
        EXPECT_EQ(choice->parent(), list);
        EXPECT_EQ(list->indexOfChild(choice), i);
        EXPECT_EQ(choice->state().selected, i == 2);
    }
    EXPECT_EQ(list->child(3), nullptr);
    EXPECT_EQ(accessible->child(1), nullptr);
    EXPECT_EQ(accessible->indexOfChild(nullptr), -1);
    EXPECT_EQ(accessible->indexOfChild(QAccessible::queryAccessibleInterface(label)), -1);
    int start = -2, end = -2;
    accessible->textInterface()->attributes(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 3)) << "the value's look is one run";

    // With the list's focus, the choice made is the focused one, which the
    // focus moves to as the choice changes (the end-to-end suite hears it).
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->child(i)->state().focused, i == 1) << i;
    // Open, the list's own current row is the focused choice.
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible() && box->view()->hasFocus(); }));
    QTest::keyClick(box->view(), Qt::Key_Down);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->child(i)->state().focused, i == 2) << i;
    box->hidePopup();
}

} // namespace korvane

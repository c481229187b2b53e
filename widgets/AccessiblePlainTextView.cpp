// SPDX-License-Identifier: MIT
// What screen readers are told of a read-only plain-text view.

#include "widgets/AccessibleInterfaces.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace korvane {

namespace {

// The text interface of a read-only plain-text view (the log's lines), in
// place of Qt 6.4's, which moves a QTextCursor to offsets that the questions
// at the text's ends give (one past the end, -1) and warns on stderr. Every
// question is answered within the text; the pieces are Qt's own.
class AccessiblePlainTextView : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessiblePlainTextView(QPlainTextEdit *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    QPlainTextEdit *view() const { return static_cast<QPlainTextEdit *>(widget()); }
    using QAccessibleWidget::text;

    // Only the text interface is added here; no editing interface is offered, in keeping with a
    // view that cannot be edited.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Set without asking the view, because the factory below makes this interface only for
        // views that are read-only at that time.
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(int startOffset, int endOffset) const override
    {
        // Builds the whole document's text for each call. Line breaks come out as one character
        // each, so offsets into this string match the positions of a QTextCursor.
        const QString all = view()->toPlainText();
        return startOffset > endOffset ? QString() : all.mid(startOffset, endOffset - startOffset);
    }
    // QTextDocument also counts the separator that ends its last paragraph: "ab", a break and "cd"
    // count as 6 there and 5 here, and an empty document gives 0.
    int characterCount() const override { return view()->document()->characterCount() - 1; }

    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const int count = characterCount();
        *startOffset = offset < 0 || offset > count ? -1 : 0;
        *endOffset = offset < 0 || offset > count ? -1 : count;
        return QString();
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        // The offset just past the last character is allowed, as a cursor can stand there; beyond
        // it the answer is an empty text with both offsets -1.
        if (offset < 0 || offset > characterCount())
            return Piece({-1, -1}, startOffset, endOffset);
        return Piece(Around(offset, boundary), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        if (offset < 0 || offset > characterCount())
            return Piece({-1, -1}, startOffset, endOffset);
        const QPair<int, int> at = Around(offset, boundary);
        if (at.first <= 0)
            return Piece({-1, -1}, startOffset, endOffset);
        return Piece(Around(at.first - 1, boundary), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        const int count = characterCount();
        if (offset < 0 || offset > count)
            return Piece({-1, -1}, startOffset, endOffset);
        // When the current piece reaches the end, the answer is an empty piece at the end of the
        // text, not -1 offsets.
        const QPair<int, int> at = Around(offset, boundary);
        // A line's piece ends before its line break, where the same piece is
        // found again: the next one starts after the break.
        QPair<int, int> next = at.second >= count ? QPair<int, int>(count, count) : Around(at.second, boundary);
        if (next == at && at.second < count)
            next = Around(at.second + 1, boundary);
        return Piece(next, startOffset, endOffset);
    }

    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        // textCursor() returns a copy, so the move shows only once the cursor is set back on the
        // view. The clamp keeps the position within the document, and moving without KeepAnchor
        // drops the selection.
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(std::clamp(position, 0, characterCount()));
        view()->setTextCursor(cursor);
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = view()->textCursor();
        // The start is never greater than the end here, whichever way the selection was made.
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = view()->textCursor();
        // Only the anchor moves; the caret stays where it was.
        cursor.clearSelection();
        view()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        const int count = characterCount();
        QTextCursor cursor = view()->textCursor();
        // The first call places the anchor and the second moves the caret away from it, so the
        // caret ends at endOffset. Offsets 5 and 2 select backwards, and selection() then reports
        // 2 and 5.
        cursor.setPosition(std::clamp(startOffset, 0, count));
        cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }

    QRect characterRect(int offset) const override
    {
        // Unlike in the text queries, the offset at the very end is refused: no character stands
        // there.
        if (offset < 0 || offset >= characterCount())
            return QRect();
        // A cursor of its own on the document, so that measuring leaves the user's caret and
        // selection alone.
        QTextCursor cursor(view()->document());
        cursor.setPosition(offset);
        const QRect caret = view()->cursorRect(cursor);
        // The cursor's rectangle gives the place and height of a caret, not the character's width,
        // which is measured from the font.
        const int width = QFontMetrics(view()->font()).horizontalAdvance(text(offset, offset + 1));
        return QRect(view()->viewport()->mapToGlobal(caret.topLeft()), QSize(width, caret.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // Cursor positions are in the viewport's coordinates, which the view's frame and margins
        // set off from the view's own.
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return view()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The substring becomes the selection, replacing the user's, with the caret at its end;
        // the view then scrolls to that caret.
        setSelection(0, startIndex, endIndex);
        view()->ensureCursorVisible();
    }

private:
    // Qt's piece for the boundary around offset, which lies within the text.
    QPair<int, int> Around(int offset, QAccessible::TextBoundaryType boundary) const
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(std::clamp(offset, 0, characterCount()));
        // NoBoundary stands for the whole text and is answered here, without Qt's helper.
        if (boundary == QAccessible::NoBoundary)
            return {0, characterCount()};
        return QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
    }
    QString Piece(QPair<int, int> piece, int *startOffset, int *endOffset) const
    {
        *startOffset = piece.first;
        *endOffset = piece.second;
        // A negative start marks that there is no piece: the caller gets the -1 offsets and an
        // empty text.
        return piece.first < 0 ? QString() : text(piece.first, piece.second);
    }
};

} // namespace

QAccessibleInterface *AccessiblePlainTextViewOf(QObject *object)
{
    // An editable view gets null, as does any object of another class.
    if (auto *view = qobject_cast<QPlainTextEdit *>(object); view && view->isReadOnly())
        return new AccessiblePlainTextView(view);
    return nullptr;
}

} // namespace korvane

// SPDX-License-Identifier: MIT
// What screen readers are told of a one-line edit.

#include "widgets/AccessibleInterfaces.h"

#include "widgets/LongLineEdit.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>
#include <type_traits>

namespace korvane {

namespace {

// Whether the edit shows its text (a password edit does not).
bool ShowsText(const QLineEdit *edit)
{
    // Only Normal counts as shown. PasswordEchoOnEdit is treated as hidden too, even while the
    // user is typing into it.
    return edit->echoMode() == QLineEdit::Normal;
}
bool ShowsText(const LongLineEdit *)
{
    return true;
}
bool HidesWithStars(const QLineEdit *edit)
{
    // Password and PasswordEchoOnEdit still tell how long the text is; NoEcho must not give away
    // even that.
    return edit->echoMode() != QLineEdit::NoEcho;
}
bool HidesWithStars(const LongLineEdit *)
{
    return false;
}

// Where a character is on screen, in the edit's coordinates. QLineEdit's
// is measured from the caret, which the edit tells: Qt keeps the line's
// scroll to itself. The caret's rectangle has the caret in its middle.
QRect CharacterRect(const QLineEdit *edit, int offset)
{
    // The displayed text, not the real one: in a password edit the widths have to be those of the
    // mask characters on screen.
    const QString all = edit->displayText();
    if (offset < 0 || offset >= all.size())
        return QRect();
    const QFontMetrics metrics(edit->font());
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int cursor = std::min(edit->cursorPosition(), int(all.size()));
    const int from = std::min(offset, cursor);
    const int to = std::max(offset, cursor);
    const int shift = metrics.horizontalAdvance(all.mid(from, to - from));
    // The distance is measured as one run of text between caret and character, then taken to the
    // left or right. With the caret's middle at x = 100, the cursor at 5 and offset 2, three
    // characters of 7 pixels give 100 - 21 = 79.
    const int left = caret.left() + caret.width() / 2 + (offset < cursor ? -shift : shift);
    return QRect(left, caret.top(), metrics.horizontalAdvance(all.mid(offset, 1)), caret.height());
}
QRect CharacterRect(const LongLineEdit *edit, int offset)
{
    return edit->CharacterRect(offset);
}
int PositionAt(const QLineEdit *edit, QPoint local)
{
    // Given a point, QLineEdit answers this query with the text position at that point instead of
    // the caret's.
    return edit->inputMethodQuery(Qt::ImCursorPosition, QPointF(local)).toInt();
}
int PositionAt(const LongLineEdit *edit, QPoint local)
{
    return edit->PositionAt(local);
}

// The text interface of a one-line edit: a QLineEdit or a LongLineEdit.
template <typename Edit>
class AccessibleLineEdit : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleLineEdit(Edit *edit) : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        // The signal is registered for QLineEdit alone; the LongLineEdit version has textChanged
        // only.
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            addControllingSignal(QStringLiteral("returnPressed()"));
    }

    Edit *edit() const { return static_cast<Edit *>(widget()); }

    // The result is a bare void pointer, and each base class lies at its own address within the
    // object. The cast to the exact interface must therefore come before the conversion to void,
    // or the caller would use the wrong base.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The value of a password edit holding "abc" is "***", and with NoEcho it stays empty. An
    // empty result falls through to Qt's own answer, and the placeholder serves as description
    // only when Qt has none either.
    QString text(QAccessible::Text type) const override
    {
        QString result;
        if (type == QAccessible::Value) {
            if (ShowsText(edit()))
                result = edit()->text();
            else if (HidesWithStars(edit()))
                result = QString(edit()->text().size(), QLatin1Char('*'));
        }
        if (result.isEmpty())
            result = QAccessibleWidget::text(type);
        if (result.isEmpty() && type == QAccessible::Description)
            result = edit()->placeholderText();
        return result;
    }

    void setText(QAccessible::Text type, const QString &text) override
    {
        if (type != QAccessible::Value) {
            QAccessibleWidget::setText(type, text);
            return;
        }
        // A screen reader can call this on a read-only edit as well, and QLineEdit's setText()
        // does not check for that itself.
        if (!edit()->isReadOnly())
            edit()->setText(text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !edit()->isReadOnly();
        state.readOnly = edit()->isReadOnly();
        state.passwordEdit = !ShowsText(edit());
        state.selectableText = true;
        return state;
    }

    // Text: what is shown, in offsets of UTF-16 code units.
    QString text(int startOffset, int endOffset) const override
    {
        // Hidden text is never given out by offsets, not even as stars. The other text queries get
        // their text through here, so this check covers them too.
        if (!ShowsText(edit()) || startOffset > endOffset)
            return QString();
        // The end is exclusive: 2 to 5 of "abcdef" is "cde". An end past the text is cut to it by
        // mid().
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(edit()->text().size()); }

    // The line has one look throughout: one run of attributes over all of it.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // An offset equal to the count is valid, since the caret can stand after the last
        // character. Anything outside gives -1 for both ends.
        const int count = characterCount();
        *startOffset = offset < 0 || offset > count ? -1 : 0;
        *endOffset = offset < 0 || offset > count ? -1 : count;
        return QString();
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        const QString all = text(0, characterCount());
        return PieceText(all, TextPieceAt(all, offset, boundary), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        const QString all = text(0, characterCount());
        const int count = int(all.size());
        // The one line has no line before it; at or past the end, the piece
        // before is the last one.
        if (offset < 0 || IsWholeLine(boundary))
            return PieceText(all, {-1, -1}, startOffset, endOffset);
        // The piece before is found from the last code unit ahead of the current piece. In a text
        // of 7 units, offset 7 gives start 7, and so the piece around unit 6, which is the last
        // one. A start of 0 has nothing before it, and a negative one means that no piece was
        // found.
        const int start = offset >= count ? count : TextPieceAt(all, offset, boundary).start;
        if (start <= 0)
            return PieceText(all, {-1, -1}, startOffset, endOffset);
        return PieceText(all, TextPieceAt(all, start - 1, boundary), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        const QString all = text(0, characterCount());
        const TextPiece piece = TextPieceAt(all, offset, boundary);
        // A piece's end is exclusive, so it is also the first offset of what follows, unless it
        // has reached the end of the text.
        if (piece.start < 0 || piece.end >= all.size())
            return PieceText(all, {-1, -1}, startOffset, endOffset);
        return PieceText(all, TextPieceAt(all, piece.end, boundary), startOffset, endOffset);
    }

    // The caret and the selection.
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // Without a selection QLineEdit reports its start as -1; returning here leaves both
        // offsets at 0.
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    // The edit holds one selection at most, so adding one replaces what was selected.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // The edit takes a start and a length, while the interface gives two offsets: 2 and 5
        // become start 2, length 3.
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }

    QRect characterRect(int offset) const override
    {
        const QRect rect = CharacterRect(edit(), offset);
        // A null rectangle is returned as it is, so that an offset without a character does not
        // gain a position on the screen.
        return rect.isNull() ? rect : QRect(edit()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = edit()->mapFromGlobal(point);
        // The point comes in screen coordinates. Outside the edit there is no offset to tell,
        // though a position query could still name the nearest one.
        if (!edit()->rect().contains(local))
            return -1;
        return PositionAt(edit(), local);
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The line scrolls to keep its caret in view, so the order matters: the end is brought in
        // first, then the start, which is sure to be visible at the last. The caret stays at
        // startIndex.
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }

    // Editing, as typing would.
    void deleteText(int startOffset, int endOffset) override
    {
        if (edit()->isReadOnly())
            return;
        // Selecting the range and deleting it keeps the edit's undo history, which QLineEdit's
        // setText() would clear.
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->del();
    }
    void insertText(int offset, const QString &text) override
    {
        if (edit()->isReadOnly())
            return;
        // Moving the caret drops any selection in a QLineEdit, so insert() adds the text at offset
        // and replaces nothing.
        edit()->setCursorPosition(offset);
        edit()->insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setSelection(startOffset, endOffset - startOffset);
        // insert() puts the text in place of the selection just made, and QLineEdit applies its
        // validator and maximum length to it.
        edit()->insert(text);
    }
};

} // namespace

// Makes the interface that fits the object's class, subclasses included, and returns null for any
// other object, a null one among them.
QAccessibleInterface *AccessibleLineEditOf(QObject *object)
{
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return new AccessibleLineEdit<QLineEdit>(edit);
    if (auto *edit = qobject_cast<LongLineEdit *>(object))
        return new AccessibleLineEdit<LongLineEdit>(edit);
    return nullptr;
}

} // namespace korvane

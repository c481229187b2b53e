// SPDX-License-Identifier: MIT

#include "widgets/LongLineEdit.h"

#include "widgets/ClipboardText.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QMimeData>
#include <QStyleHints>

namespace korvane {

namespace {

// QLineEdit's bound until one is set.
constexpr int DefaultMaxLength = 32767;

} // namespace

LongLineEdit::LongLineEdit(const QString &text, QWidget *parent) : QWidget(parent), model(DefaultMaxLength)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setAcceptDrops(true);
    layout.setCacheEnabled(true);
    // Set on the model directly, so construction emits none of the edit's signals. A text longer
    // than DefaultMaxLength is cut, even if a higher bound is set afterwards.
    model.SetText(text);
}

void LongLineEdit::setText(const QString &text)
{
    // With false, a change made by the program emits textChanged but not textEdited.
    ApplyEdit([&] { model.SetText(text); }, false);
}

void LongLineEdit::setMaxLength(int length)
{
    ApplyEdit([&] { model.SetMaxLength(length); }, false);
}

void LongLineEdit::setCursorPosition(int position)
{
    ApplyEdit([&] { model.MoveCursor(position, false); }, false);
}

void LongLineEdit::setSelection(int start, int length)
{
    // A start of 8 and a length of -3 put the anchor at 8 and the caret at 5.
    ApplyEdit([&] { model.Select(start, start + length); }, false);
}

void LongLineEdit::home(bool mark)
{
    ApplyEdit([&] { model.MoveCursor(0, mark); }, false);
}

void LongLineEdit::end(bool mark)
{
    ApplyEdit([&] { model.MoveCursor(int(model.Text().size()), mark); }, false);
}

void LongLineEdit::selectAll()
{
    ApplyEdit([&] { model.Select(0, int(model.Text().size())); }, false);
}

void LongLineEdit::deselect()
{
    // Moving the caret to where it already is, without mark, brings the anchor to it.
    ApplyEdit([&] { model.MoveCursor(model.Cursor(), false); }, false);
}

void LongLineEdit::insert(const QString &text)
{
    // Counts as the user's edit, so textEdited is emitted too; not being typed, it is an undo step
    // of its own.
    InsertFromUser(text, false);
}

void LongLineEdit::del()
{
    ApplyEdit(
        [&] {
            // Both branches pass true for typed, so that repeated presses can join one undo step.
            if (model.HasSelection())
                model.RemoveSelection(true);
            else
                model.Remove(model.Cursor(), Step(model.Cursor(), true, QTextLayout::SkipCharacters), true);
        },
        true);
}

void LongLineEdit::backspace()
{
    ApplyEdit(
        [&] {
            if (model.HasSelection()) {
                model.RemoveSelection(true);
                return;
            }
            // One code point, so that a combining mark goes on its own.
            const QString &text = model.Text();
            const int cursor = model.Cursor();
            // At the text's start this is -1, which Remove clamps to 0, so nothing is removed.
            // With an emoji at 4 and 5 and the caret at 6, it goes from 5 to 4.
            int start = cursor - 1;
            if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
                --start;
            model.Remove(start, cursor, true);
        },
        true);
}

void LongLineEdit::cut()
{
    if (!model.HasSelection())
        return;
    // Copying has to come first, as del removes the selection that copy reads.
    copy();
    del();
}

void LongLineEdit::copy() const
{
    if (model.HasSelection())
        QGuiApplication::clipboard()->setText(model.SelectedText());
}

void LongLineEdit::paste()
{
    Paste(QClipboard::Clipboard);
}

void LongLineEdit::undo()
{
    // With nothing to undo the revision stays the same, and no text signal is emitted.
    ApplyEdit([&] { model.Undo(); }, true);
}

void LongLineEdit::redo()
{
    ApplyEdit([&] { model.Redo(); }, true);
}

LongLineEdit::EditState LongLineEdit::State() const
{
    // Both selection ends are -1 when nothing is selected, so a bare caret going from 3 to 4
    // differs in cursor alone.
    return {model.Revision(), model.Cursor(), selectionStart(), selectionEnd()};
}

void LongLineEdit::TellEdit(const EditState &before, bool edited)
{
    // Only LastChange is reported, so an operation given to ApplyEdit may change the text once at
    // most; a second change would hide the first from screen readers.
    if (model.Revision() != before.revision) {
        const LineEditText::Change &change = model.LastChange();
        if (!change.removed.isEmpty()) {
            QAccessibleTextRemoveEvent removed(this, change.position, change.removed);
            QAccessible::updateAccessibility(&removed);
        }
        if (!change.inserted.isEmpty()) {
            QAccessibleTextInsertEvent inserted(this, change.position, change.inserted);
            QAccessible::updateAccessibility(&inserted);
        }
        emit textChanged(model.Text());
        if (edited)
            emit textEdited(model.Text());
    }
    if (model.Cursor() != before.cursor) {
        QAccessibleTextCursorEvent moved(this, model.Cursor());
        QAccessible::updateAccessibility(&moved);
        emit cursorPositionChanged(before.cursor, model.Cursor());
    }
    // A caret that moves with nothing selected changes no selection.
    if (selectionStart() != before.selectedFrom || selectionEnd() != before.selectedTo) {
        QAccessibleTextSelectionEvent selected(this, model.SelectionStart(), model.SelectionEnd());
        selected.setCursorPosition(model.Cursor());
        QAccessible::updateAccessibility(&selected);
        emit selectionChanged();
    }
    // Done even when nothing changed, so that a key press without effect still shows the caret at
    // once.
    RestartBlinking();
    update();
    updateMicroFocus();
}

void LongLineEdit::InsertFromUser(const QString &inserted, bool typed)
{
    bool whole = true;
    ApplyEdit([&] { whole = model.Insert(inserted, typed); }, true);
    // Emitted after the signals for the part that did fit, so slots already find the new text.
    if (!whole)
        emit inputRejected();
}

void LongLineEdit::Paste(QClipboard::Mode mode)
{
    // No more is read than fits, and one character to tell there was more.
    InsertFromUser(ClipboardText(mode, model.Room() + 1).text, false);
}

void LongLineEdit::CopySelectionForX11() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Without a selection the clipboard is left alone, so what was selected before can still be
    // pasted.
    if (clipboard->supportsSelection() && model.HasSelection())
        clipboard->setText(model.SelectedText(), QClipboard::Selection);
}

// The stretch and the view

void LongLineEdit::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        // These events leave the model's revision as it was, so the layout has to be marked as
        // missing for it to be made again with the new font, style or direction.
        laidOutRevision = ~0u;
        updateGeometry();
        break;
    default:
        break;
    }
    update();
    QWidget::changeEvent(event);
}

void LongLineEdit::resizeEvent(QResizeEvent *event)
{
    update();
    QWidget::resizeEvent(event);
}

void LongLineEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == blink.timerId()) {
        caretShown = !caretShown;
        // Just the caret's rectangle, so that a blink does not repaint the whole line.
        update(CaretRect());
    } else if (event->timerId() == tripleClick.timerId()) {
        // A QBasicTimer repeats until it is stopped; stopping it at its first tick ends the time
        // in which a third click selects all.
        tripleClick.stop();
    }
    QWidget::timerEvent(event);
}

void LongLineEdit::RestartBlinking()
{
    caretShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one showing and one hiding: 1000 ms toggles the caret every 500. Under
    // 2 the half would be 0 and the timer would fire without pause, so the caret stays steady
    // instead.
    if (hasFocus() && flashTime >= 2)
        blink.start(flashTime / 2, this);
    else
        blink.stop();
}

} // namespace korvane

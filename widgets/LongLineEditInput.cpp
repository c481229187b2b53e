// SPDX-License-Identifier: MIT
// Keys, mouse, input methods, the context menu and drops.

#include "widgets/LongLineEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyleHints>

#include <utility>

namespace korvane {

namespace {

// Typed text an edit takes, as QLineEdit decides it: printable, and not
// typed with Ctrl, which makes shortcuts (Ctrl with Alt is AltGr, which types).
bool IsTypedText(const QKeyEvent *event)
{
    // The tests run in a fixed order: format characters pass first, then plain Ctrl is refused,
    // and what is left must be something that shows.
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    // Joiners and direction marks (the zero-width non-joiner, say) are format characters, which
    // isPrint() refuses. They pass ahead of the modifier test because some keyboard layouts type
    // them with Ctrl+Shift.
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The comparison is for equality, not for a bit: Ctrl+Alt equals neither value and goes on to
    // the test below.
    if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    // isPrint() is false for private-use characters and for surrogates, so both are let in by
    // name. A character beyond U+FFFF arrives as two QChars, and a high half without its low half
    // is refused.
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
           || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// The keys an edit keeps from the window's shortcuts, besides typing and
// the plain moves.
constexpr QKeySequence::StandardKey EditKeys[] = {QKeySequence::Copy,
                                                  QKeySequence::Paste,
                                                  QKeySequence::Cut,
                                                  QKeySequence::Redo,
                                                  QKeySequence::Undo,
                                                  QKeySequence::MoveToNextWord,
                                                  QKeySequence::MoveToPreviousWord,
                                                  QKeySequence::MoveToStartOfDocument,
                                                  QKeySequence::MoveToEndOfDocument,
                                                  QKeySequence::SelectNextWord,
                                                  QKeySequence::SelectPreviousWord,
                                                  QKeySequence::SelectStartOfLine,
                                                  QKeySequence::SelectEndOfLine,
                                                  QKeySequence::SelectStartOfBlock,
                                                  QKeySequence::SelectEndOfBlock,
                                                  QKeySequence::SelectStartOfDocument,
                                                  QKeySequence::SelectAll,
                                                  QKeySequence::SelectEndOfDocument,
                                                  QKeySequence::DeleteStartOfWord,
                                                  QKeySequence::DeleteEndOfWord,
                                                  QKeySequence::DeleteEndOfLine,
                                                  QKeySequence::DeleteCompleteLine};

bool IsEditKey(const QKeyEvent *event)
{
    // The standard keys go first because many of them hold Ctrl or Alt, which the modifier test
    // below turns away.
    for (const QKeySequence::StandardKey key : EditKeys)
        if (event->matches(key))
            return true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Past the standard keys, a key counts with no modifier, with Shift alone or with the keypad
    // flag alone. Alt+F, for one, stays with the window, so that menu mnemonics work.
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier && mods != Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        // Qt numbers character keys by their Unicode value and starts the special keys at
        // Key_Escape, 0x01000000. Key_A (0x41) is kept for the edit, while Key_F5, above that
        // bound, is left to the window's shortcuts.
        return event->key() < Qt::Key_Escape;
    }
}

// A context menu entry as QLineEdit names it, with its shortcut and icon.
QAction *AddEntry(QMenu *menu, const char *text, QKeySequence::StandardKey key, const char *name, bool enabled)
{
    // Translated in QLineEdit's own context, so Qt's catalogues supply the wording. The text must
    // match Qt's source string to the letter, ampersand included, or it stays untranslated.
    QString label = QCoreApplication::translate("QLineEdit", text);
    // QMenu draws what follows a tab in the shortcut column. This is label text alone: the action
    // gets no shortcut of its own, and the key still arrives through HandleKey(). UnknownKey
    // stands for an entry without one.
    if (key != QKeySequence::UnknownKey && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        label += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    QAction *action = menu->addAction(label);
    action->setObjectName(QLatin1String(name));
    action->setIcon(QIcon::fromTheme(QLatin1String(name)));
    action->setEnabled(enabled);
    return action;
}

} // namespace

// Qt sends ShortcutOverride to the focused widget before it looks for a shortcut. Accepting it
// makes the key come back as an ordinary key press, which keyPressEvent() handles; otherwise a
// window shortcut on the same key, such as Ctrl+C, would take it.
bool LongLineEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && IsEditKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void LongLineEdit::MoveByKey(bool forward, bool mark, QTextLayout::CursorMode mode)
{
    // Right goes on through the text when it runs left to right.
    EnsureStretch();
    // The direction is read from the layout, which is why the stretch is brought up to date first.
    // In right-to-left text the next position lies to the left, so the Right key has to step
    // backwards.
    if (layout.textOption().textDirection() == Qt::RightToLeft)
        forward = !forward;
    ApplyEdit([&] { model.MoveCursor(Step(model.Cursor(), forward, mode), mark); }, false);
}

void LongLineEdit::MoveOrCollapse(bool forward)
{
    // With a selection, the caret goes to the selection's end that way.
    if (model.HasSelection())
        ApplyEdit([&] { model.MoveCursor(forward ? model.SelectionEnd() : model.SelectionStart(), false); }, false);
    else
        MoveByKey(forward, false, QTextLayout::SkipCharacters);
}

void LongLineEdit::DeleteWord(bool forward)
{
    // A selection is deleted as it stands. Without one, the word is first selected from the caret
    // to where Step() lands, and del() then removes it. Here forward means onward in the text,
    // with no turn for right-to-left as in MoveByKey().
    if (!model.HasSelection())
        ApplyEdit([&] { model.MoveCursor(Step(model.Cursor(), forward, QTextLayout::SkipWords), true); }, false);
    del();
}

// Returns whether the key was used; keyPressEvent() accepts or ignores the event by that. The
// standard keys are tried before typed text, so a key that is bound to a command runs it and
// inserts nothing.
bool LongLineEdit::HandleKey(QKeyEvent *event)
{
    using Key = QKeySequence;
    constexpr auto chars = QTextLayout::SkipCharacters;
    constexpr auto words = QTextLayout::SkipWords;
    // The first standard key that the event matches gives the command.
    static const std::pair<QKeySequence::StandardKey, void (*)(LongLineEdit &)> commands[] = {
        {Key::Undo, [](LongLineEdit &e) { e.undo(); }},
        {Key::Redo, [](LongLineEdit &e) { e.redo(); }},
        {Key::SelectAll, [](LongLineEdit &e) { e.selectAll(); }},
        {Key::Copy, [](LongLineEdit &e) { e.copy(); }},
        {Key::Paste, [](LongLineEdit &e) { e.paste(); }},
        {Key::Cut, [](LongLineEdit &e) { e.cut(); }},
        {Key::DeleteEndOfLine,
         [](LongLineEdit &e) {
             // The second argument is a length, not an end: with 10 characters and the caret at 4,
             // it is 6, which reaches the end of the text.
             e.setSelection(e.model.Cursor(), int(e.model.Text().size()) - e.model.Cursor());
             e.cut();
         }},
        {Key::MoveToStartOfLine, [](LongLineEdit &e) { e.home(false); }},
        {Key::MoveToStartOfBlock, [](LongLineEdit &e) { e.home(false); }},
        {Key::MoveToEndOfLine, [](LongLineEdit &e) { e.end(false); }},
        {Key::MoveToEndOfBlock, [](LongLineEdit &e) { e.end(false); }},
        {Key::SelectStartOfLine, [](LongLineEdit &e) { e.home(true); }},
        {Key::SelectStartOfBlock, [](LongLineEdit &e) { e.home(true); }},
        {Key::SelectEndOfLine, [](LongLineEdit &e) { e.end(true); }},
        {Key::SelectEndOfBlock, [](LongLineEdit &e) { e.end(true); }},
        {Key::MoveToNextChar, [](LongLineEdit &e) { e.MoveOrCollapse(true); }},
        {Key::SelectNextChar, [](LongLineEdit &e) { e.MoveByKey(true, true, chars); }},
        {Key::MoveToPreviousChar, [](LongLineEdit &e) { e.MoveOrCollapse(false); }},
        {Key::SelectPreviousChar, [](LongLineEdit &e) { e.MoveByKey(false, true, chars); }},
        {Key::MoveToNextWord, [](LongLineEdit &e) { e.MoveByKey(true, false, words); }},
        {Key::MoveToPreviousWord, [](LongLineEdit &e) { e.MoveByKey(false, false, words); }},
        {Key::SelectNextWord, [](LongLineEdit &e) { e.MoveByKey(true, true, words); }},
        {Key::SelectPreviousWord, [](LongLineEdit &e) { e.MoveByKey(false, true, words); }},
        {Key::Delete, [](LongLineEdit &e) { e.del(); }},
        {Key::DeleteEndOfWord, [](LongLineEdit &e) { e.DeleteWord(true); }},
        {Key::DeleteStartOfWord, [](LongLineEdit &e) { e.DeleteWord(false); }},
        {Key::DeleteCompleteLine,
         [](LongLineEdit &e) {
             e.selectAll();
             e.cut();
         }},
        {Key::Backspace, [](LongLineEdit &e) { e.backspace(); }},
    };
    // The lambdas capture nothing, so they convert to plain function pointers and one static table
    // serves every instance; the edit is handed in here.
    for (const auto &[key, command] : commands)
        if (event->matches(key)) {
            command(*this);
            return true;
        }
    // Shift+Backspace does not match the standard Backspace key, yet people hit it while typing
    // capitals. It deletes as Backspace does, and other modifiers fall through.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))
        backspace();
    else if (IsTypedText(event))
        InsertFromUser(event->text(), true);
    else
        return false;
    return true;
}

void LongLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (!HandleKey(event)) {
        // An ignored key goes on to the parent widget, which is how Enter or Escape can reach a
        // dialog around the edit.
        event->ignore();
        return;
    }
    event->accept();
    // Text selected with the keys is offered to the X11 selection, as the
    // mouse offers it.
    if (event->modifiers() & Qt::ShiftModifier)
        CopySelectionForX11();
}

void LongLineEdit::mousePressEvent(QMouseEvent *event)
{
    // The right button leaves caret and selection alone, so the context menu can still act on what
    // is selected.
    if (event->button() == Qt::RightButton)
        return;
    const QPoint at = event->position().toPoint();
    // A third press counts while the timer set by the double click runs and the pointer has stayed
    // within the drag distance. It returns before the caret is placed, since that would drop the
    // selection just made.
    if (event->button() == Qt::LeftButton && tripleClick.isActive()
        && (at - tripleClickAt).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    // With Shift, the caret moves and the anchor stays, so the selection stretches to the point
    // clicked.
    const bool mark = event->modifiers() & Qt::ShiftModifier;
    const int position = PositionAt(at);
    ApplyEdit([&] { model.MoveCursor(position, mark); }, false);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent *event)
{
    // A move event has no button of its own, so the held ones are asked. The mark stays where the
    // press put it, and the selection follows the pointer.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int position = PositionAt(event->position().toPoint());
    ApplyEdit([&] { model.MoveCursor(position, true); }, false);
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget keeps receiving the mouse while a button is down, so a middle release can land
    // outside it; the rect() test lets the user call off the paste that way.
    if (event->button() == Qt::LeftButton)
        CopySelectionForX11();
    else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
             && rect().contains(event->position().toPoint()))
        Paste(QClipboard::Selection); // at the caret, which the press placed
}

void LongLineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends this event in place of the second press, so the word is selected here and
    // mousePressEvent() sees the third press next.
    SelectWordAt(PositionAt(event->position().toPoint()));
    tripleClick.start(QApplication::doubleClickInterval(), this);
    tripleClickAt = event->position().toPoint();
    CopySelectionForX11();
}

void LongLineEdit::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Focus gained from the keyboard selects the whole text, ready to be typed over. A mouse click
    // must not, as its press places the caret, and a selection that already exists is kept.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        && !model.HasSelection())
        selectAll();
    RestartBlinking();
    update();
    QWidget::focusInEvent(event);
}

void LongLineEdit::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // The selection outlives a switch to another window and the opening of a popup. The edit's own
    // context menu is such a popup, and its Cut and Copy need the selection.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    blink.stop();
    update();
    QWidget::focusOutEvent(event);
}

void LongLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // The replacement start counts from the caret and may be negative. With the caret at 5, a
        // start of -2 and a length of 2, characters 3 to 5 are selected before the committed text
        // goes in. With no length, the caret just moves.
        const int start = model.Cursor() + event->replacementStart();
        if (event->replacementLength() > 0)
            ApplyEdit([&] { model.Select(start, start + event->replacementLength()); }, false);
        else if (event->replacementStart() != 0)
            ApplyEdit([&] { model.MoveCursor(start, false); }, false);
        InsertFromUser(event->commitString(), true);
    }
    // Text still being composed stays out of the model. The view lays it out at the caret, and
    // EnsureStretch() makes a new layout when it differs from the one last laid out.
    preedit = event->preeditString();
    update();
    // The caret's rectangle shifts with the length of the composed text, so the input method is
    // told to ask for it again and can move its candidate window.
    updateMicroFocus();
    event->accept();
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // What surrounds the caret, as far as an input method needs it.
    const QString &text = model.Text();
    // The surrounding text is cut to 512 characters either side of the selection, so a very long
    // text is not copied at each query. With 100000 characters and 2000 to 2010 selected, it runs
    // from 1488 to 2522.
    const int around = std::max(0, model.SelectionStart() - 512);
    const int aroundEnd = std::min(int(text.size()), model.SelectionEnd() + 512);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return CaretRect();
    case Qt::ImAnchorRectangle:
        return CaretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        // Counted within the surrounding text, not the whole: in the example above, a caret at
        // 2010 is reported as 522. The anchor is shifted likewise, or the input method would edit
        // the wrong place.
        return model.Cursor() - around;
    case Qt::ImAnchorPosition:
        return model.Anchor() - around;
    case Qt::ImSurroundingText:
        return text.mid(around, aroundEnd - around);
    case Qt::ImCurrentSelection:
        return model.SelectedText();
    case Qt::ImMaximumTextLength:
        return model.MaxLength();
    case Qt::ImAbsolutePosition:
        // This one counts from the start of the whole text, so the cut is not taken off.
        return model.Cursor();
    case Qt::ImTextBeforeCursor:
        return text.mid(around, model.Cursor() - around);
    case Qt::ImTextAfterCursor:
        return text.mid(model.Cursor(), aroundEnd - model.Cursor());
    case Qt::ImHints:
        return int(inputMethodHints());
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu lives on the heap and deletes itself on closing.
    // Without this, each opening would leave a menu behind until the edit itself is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entries are enabled by the state at this moment and are not updated while the menu is
    // open.
    const bool selected = model.HasSelection();
    connect(AddEntry(menu, "&Undo", QKeySequence::Undo, "edit-undo", model.CanUndo()), &QAction::triggered, this,
            &LongLineEdit::undo);
    connect(AddEntry(menu, "&Redo", QKeySequence::Redo, "edit-redo", model.CanRedo()), &QAction::triggered, this,
            &LongLineEdit::redo);
    menu->addSeparator();
    connect(AddEntry(menu, "Cu&t", QKeySequence::Cut, "edit-cut", selected), &QAction::triggered, this,
            &LongLineEdit::cut);
    connect(AddEntry(menu, "&Copy", QKeySequence::Copy, "edit-copy", selected), &QAction::triggered, this,
            &LongLineEdit::copy);
    // Whether there is text to paste, without reading it.
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    connect(AddEntry(menu, "&Paste", QKeySequence::Paste, "edit-paste", offered && offered->hasText()),
            &QAction::triggered, this, &LongLineEdit::paste);
    connect(AddEntry(menu, "Delete", QKeySequence::UnknownKey, "edit-delete", selected), &QAction::triggered, this,
            &LongLineEdit::del);
    menu->addSeparator();
    // Select All is greyed when it would change nothing: for an empty text, or when the selection
    // already spans it.
    const bool all = model.SelectionStart() == 0 && model.SelectionEnd() == model.Text().size();
    connect(AddEntry(menu, "Select All", QKeySequence::SelectAll, "edit-select-all", !model.Text().isEmpty() && !all),
            &QAction::triggered, this, &LongLineEdit::selectAll);
    menu->popup(event->globalPos());
}

void LongLineEdit::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag without text is not accepted, so the cursor shows that it cannot be dropped here.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void LongLineEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void LongLineEdit::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasText())
        return;
    const int position = PositionAt(event->position().toPoint());
    // The caret goes to the drop point first, since the text is inserted at the caret and would
    // otherwise land where it last stood.
    ApplyEdit([&] { model.MoveCursor(position, false); }, false);
    InsertFromUser(event->mimeData()->text(), false);
    event->acceptProposedAction();
    // The mouse reason matters: a Tab or shortcut reason would make focusInEvent() select the
    // whole text when nothing is selected.
    setFocus(Qt::MouseFocusReason);
}

} // namespace korvane

#include "widgets/LongLineEdit.h"

#include "widgets/ClipboardText.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLine>

#include <cmath>

namespace {

// Texts up to this length are laid out whole, as QLineEdit lays them out.
constexpr int WholeLayout = 8192;
// A longer text is laid out in a stretch of twice this around the caret,
// which moves once the caret comes within Margin of its end: far more than
// any screen shows either side, and milliseconds to lay out.
constexpr int HalfStretch = 4096;
constexpr int Margin = 1024;
// QLineEdit's margins between its frame and its text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
// QLineEdit's bound until one is set.
constexpr int DefaultMaxLength = 32767;

// Whether position parts a character from what belongs to it: a surrogate
// pair or a combining mark.
bool InsideCharacter(const QString &text, int position)
{
    if (position <= 0 || position >= text.size())
        return false;
    const QChar c = text.at(position);
    return c.isLowSurrogate() || c.isMark();
}

// Moves position forward out of a character, within a bound: a run of
// thousands of combining marks is cut where the bound ends.
int ToCharacterStart(const QString &text, int position)
{
    for (int i = 0; i < 64 && InsideCharacter(text, position); ++i)
        ++position;
    return position;
}

// Typed text an edit takes, as QLineEdit decides it: printable, and not
// typed with Ctrl, which makes shortcuts (Ctrl with Alt is AltGr, which types).
bool IsTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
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
    for (const QKeySequence::StandardKey key : EditKeys)
        if (event->matches(key))
            return true;
    const Qt::KeyboardModifiers mods = event->modifiers();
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
        return event->key() < Qt::Key_Escape;
    }
}

// A context menu entry as QLineEdit names it, with its shortcut and icon.
QAction *AddEntry(QMenu *menu, const char *text, QKeySequence::StandardKey key, const char *name, bool enabled)
{
    QString label = QCoreApplication::translate("QLineEdit", text);
    if (key != QKeySequence::UnknownKey && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        label += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    QAction *action = menu->addAction(label);
    action->setObjectName(QLatin1String(name));
    action->setIcon(QIcon::fromTheme(QLatin1String(name)));
    action->setEnabled(enabled);
    return action;
}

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
    model.SetText(text);
}

void LongLineEdit::setText(const QString &text)
{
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
    ApplyEdit([&] { model.MoveCursor(model.Cursor(), false); }, false);
}

void LongLineEdit::insert(const QString &text)
{
    InsertFromUser(text, false);
}

void LongLineEdit::del()
{
    ApplyEdit(
        [&] {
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
    ApplyEdit([&] { model.Undo(); }, true);
}

void LongLineEdit::redo()
{
    ApplyEdit([&] { model.Redo(); }, true);
}

template <typename Operation>
void LongLineEdit::ApplyEdit(Operation operation, bool edited)
{
    const unsigned revision = model.Revision();
    const int cursor = model.Cursor();
    const int selectedFrom = selectionStart();
    const int selectedTo = selectionEnd();
    operation();
    if (model.Revision() != revision) {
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
    if (model.Cursor() != cursor) {
        QAccessibleTextCursorEvent moved(this, model.Cursor());
        QAccessible::updateAccessibility(&moved);
        emit cursorPositionChanged(cursor, model.Cursor());
    }
    // A caret that moves with nothing selected changes no selection.
    if (selectionStart() != selectedFrom || selectionEnd() != selectedTo) {
        QAccessibleTextSelectionEvent selected(this, model.SelectionStart(), model.SelectionEnd());
        selected.setCursorPosition(model.Cursor());
        QAccessible::updateAccessibility(&selected);
        emit selectionChanged();
    }
    RestartBlinking();
    update();
    updateMicroFocus();
}

void LongLineEdit::InsertFromUser(const QString &inserted, bool typed)
{
    bool whole = true;
    ApplyEdit([&] { whole = model.Insert(inserted, typed); }, true);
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
    if (clipboard->supportsSelection() && model.HasSelection())
        clipboard->setText(model.SelectedText(), QClipboard::Selection);
}

// The stretch and the view

void LongLineEdit::InitPanel(QStyleOptionFrame *panel) const
{
    panel->initFrom(this);
    panel->rect = contentsRect();
    panel->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, panel, this);
    panel->midLineWidth = 0;
    panel->state |= QStyle::State_Sunken;
    panel->features = QStyleOptionFrame::None;
}

QRect LongLineEdit::LineRect() const
{
    QStyleOptionFrame panel;
    InitPanel(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int height = fontMetrics().height();
    const int top = contents.y() + (contents.height() - height + 1) / 2;
    return QRect(contents.x() + HorizontalMargin, top, contents.width() - 2 * HorizontalMargin, height);
}

void LongLineEdit::LayOut(int start) const
{
    const QString &text = model.Text();
    const int size = int(text.size());
    if (size <= WholeLayout) {
        stretchStart = 0;
        stretchEnd = size;
    } else {
        stretchStart = ToCharacterStart(text, std::clamp(start, 0, size - 2 * HalfStretch));
        stretchEnd = ToCharacterStart(text, std::min(size, stretchStart + 2 * HalfStretch));
    }
    layout.setText(text.mid(stretchStart, stretchEnd - stretchStart));
    layout.setFont(font());
    QTextOption option;
    // The direction of the whole text, as QLineEdit takes it.
    option.setTextDirection(text.isEmpty()         ? layoutDirection()
                            : text.isRightToLeft() ? Qt::RightToLeft
                                                   : Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setPreeditArea(preedit.isEmpty() ? -1 : model.Cursor() - stretchStart, preedit);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    laidOutRevision = model.Revision();
    laidOutPreedit = preedit;
}

void LongLineEdit::EnsureStretch() const
{
    const int size = int(model.Text().size());
    const int cursor = model.Cursor();
    const auto comfortable = [&](int start, int end) {
        return cursor >= start && cursor <= end && (start == 0 || cursor - start >= Margin)
               && (end == size || end - cursor >= Margin);
    };
    const bool laidOut = laidOutRevision != ~0u;
    const bool sameText = laidOut && laidOutRevision == model.Revision();
    const QRect line = LineRect();
    if (!sameText || !comfortable(stretchStart, stretchEnd) || laidOutPreedit != preedit) {
        // The character at the view's left end, so that a moved stretch
        // shows the same text; an edit keeps the scroll, as QLineEdit does.
        int left = -1;
        qreal within = 0;
        if (sameText) {
            const QTextLine old = layout.lineAt(0);
            const int local = old.xToCursor(scroll);
            left = stretchStart + local;
            within = scroll - old.cursorToX(local);
        }
        const int oldStart = stretchStart;
        if (laidOut && comfortable(oldStart, std::min(size, oldStart + 2 * HalfStretch)))
            LayOut(oldStart);
        else
            LayOut(cursor - HalfStretch);
        const QTextLine now = layout.lineAt(0);
        if (left >= stretchStart && left <= stretchEnd)
            scroll = now.cursorToX(left - stretchStart) + within;
        else if (!sameText && stretchStart == oldStart)
            ; // an edit within the stretch keeps the scroll
        else
            scroll = now.cursorToX(cursor - stretchStart) - line.width() + 1;
    }
    // Keep the caret in view, in whole pixels, as QLineEdit does.
    const QTextLine now = layout.lineAt(0);
    const int caret = qRound(now.cursorToX(cursor - stretchStart + (preedit.isEmpty() ? 0 : int(preedit.size()))));
    const int used = qRound(now.naturalTextWidth()) + 1;
    const int width = line.width();
    int view = qRound(scroll);
    if (stretchStart == 0 && stretchEnd == size && used <= width)
        view = layout.textOption().textDirection() == Qt::RightToLeft ? used - width + 1 : 0;
    else if (caret - view >= width)
        view = caret - width + 1;
    else if (caret - view < 0)
        view = caret;
    else if (stretchEnd == size && used - view < width)
        view = used - width + 1;
    else
        view = std::max(0, view);
    scroll = view;
}

int LongLineEdit::Step(int position, bool forward, QTextLayout::CursorMode mode) const
{
    EnsureStretch();
    const int local = std::clamp(position - stretchStart, 0, stretchEnd - stretchStart);
    return stretchStart
           + (forward ? layout.nextCursorPosition(local, mode) : layout.previousCursorPosition(local, mode));
}

void LongLineEdit::SelectWordAt(int position)
{
    // As QLineEdit: from the start of the word at position to its end, less
    // the blanks after it.
    const int next = std::min(position + 1, int(model.Text().size()));
    const int start = Step(next, false, QTextLayout::SkipWords);
    int end = Step(start, true, QTextLayout::SkipWords);
    while (end > position && end > start && model.Text().at(end - 1).isSpace())
        --end;
    ApplyEdit([&] { model.Select(start, end); }, false);
}

QRect LongLineEdit::CharacterRect(int offset) const
{
    EnsureStretch();
    if (offset < stretchStart || offset >= stretchEnd)
        return QRect();
    const QTextLine line = layout.lineAt(0);
    const int local = offset - stretchStart;
    const qreal from = line.cursorToX(local);
    const qreal to = line.cursorToX(layout.nextCursorPosition(local));
    const QRect view = LineRect();
    const qreal left = view.left() - scroll + std::min(from, to);
    return QRect(int(std::floor(left)), view.top(), int(std::ceil(std::abs(to - from))), view.height());
}

int LongLineEdit::PositionAt(QPoint point) const
{
    EnsureStretch();
    const qreal x = point.x() - LineRect().left() + scroll;
    return stretchStart + layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

QRect LongLineEdit::CaretRect() const
{
    EnsureStretch();
    const QRect view = LineRect();
    const int local = model.Cursor() - stretchStart + int(preedit.size());
    const qreal x = view.left() - scroll + layout.lineAt(0).cursorToX(local);
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return QRect(int(std::floor(x)) - 1, view.top(), width + 2, view.height());
}

QSize LongLineEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int height = std::max(metrics.height(), std::max(14, icon - 2)) + 2 * VerticalMargin;
    const int width = metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * HorizontalMargin;
    QStyleOptionFrame panel;
    InitPanel(&panel);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &panel, QSize(width, height), this);
}

QSize LongLineEdit::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    const int height = metrics.height() + 2 * VerticalMargin;
    const int width = metrics.maxWidth() + 2 * HorizontalMargin;
    QStyleOptionFrame panel;
    InitPanel(&panel);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &panel, QSize(width, height), this);
}

// Events

bool LongLineEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && IsEditKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void LongLineEdit::paintEvent(QPaintEvent *)
{
    EnsureStretch();
    QPainter painter(this);
    QStyleOptionFrame panel;
    InitPanel(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    painter.setClipRect(contents);
    const QRect view = LineRect();
    const QPointF origin(view.left() - scroll, view.top());

    QList<QTextLayout::FormatRange> formats;
    const QPalette &colours = palette();
    if (model.HasSelection()) {
        const int start = std::max(model.SelectionStart(), stretchStart);
        const int end = std::min(model.SelectionEnd(), stretchEnd);
        if (start < end) {
            QTextLayout::FormatRange range;
            range.start = start - stretchStart;
            range.length = end - start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            formats.append(range);
        }
    }
    if (!preedit.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = model.Cursor() - stretchStart;
        range.length = int(preedit.size());
        range.format.setFontUnderline(true);
        formats.append(range);
    }
    painter.setPen(colours.text().color());
    layout.draw(&painter, origin, formats, contents);

    QStyleOption option;
    option.initFrom(this);
    const bool caret =
        hasFocus() && caretShown && preedit.isEmpty()
        && (!model.HasSelection() || style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this));
    if (caret)
        layout.drawCursor(&painter, origin, model.Cursor() - stretchStart,
                          style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
}

void LongLineEdit::MoveByKey(bool forward, bool mark, QTextLayout::CursorMode mode)
{
    // Right goes on through the text when it runs left to right.
    EnsureStretch();
    if (layout.textOption().textDirection() == Qt::RightToLeft)
        forward = !forward;
    ApplyEdit([&] { model.MoveCursor(Step(model.Cursor(), forward, mode), mark); }, false);
}

bool LongLineEdit::HandleKey(QKeyEvent *event)
{
    const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };
    if (is(QKeySequence::Undo))
        undo();
    else if (is(QKeySequence::Redo))
        redo();
    else if (is(QKeySequence::SelectAll))
        selectAll();
    else if (is(QKeySequence::Copy))
        copy();
    else if (is(QKeySequence::Paste))
        paste();
    else if (is(QKeySequence::Cut))
        cut();
    else if (is(QKeySequence::DeleteEndOfLine)) {
        setSelection(model.Cursor(), int(model.Text().size()) - model.Cursor());
        cut();
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::MoveToStartOfBlock))
        home(false);
    else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::MoveToEndOfBlock))
        end(false);
    else if (is(QKeySequence::SelectStartOfLine) || is(QKeySequence::SelectStartOfBlock))
        home(true);
    else if (is(QKeySequence::SelectEndOfLine) || is(QKeySequence::SelectEndOfBlock))
        end(true);
    else if (is(QKeySequence::MoveToNextChar)) {
        if (model.HasSelection())
            ApplyEdit([&] { model.MoveCursor(model.SelectionEnd(), false); }, false);
        else
            MoveByKey(true, false, QTextLayout::SkipCharacters);
    } else if (is(QKeySequence::SelectNextChar))
        MoveByKey(true, true, QTextLayout::SkipCharacters);
    else if (is(QKeySequence::MoveToPreviousChar)) {
        if (model.HasSelection())
            ApplyEdit([&] { model.MoveCursor(model.SelectionStart(), false); }, false);
        else
            MoveByKey(false, false, QTextLayout::SkipCharacters);
    } else if (is(QKeySequence::SelectPreviousChar))
        MoveByKey(false, true, QTextLayout::SkipCharacters);
    else if (is(QKeySequence::MoveToNextWord))
        MoveByKey(true, false, QTextLayout::SkipWords);
    else if (is(QKeySequence::MoveToPreviousWord))
        MoveByKey(false, false, QTextLayout::SkipWords);
    else if (is(QKeySequence::SelectNextWord))
        MoveByKey(true, true, QTextLayout::SkipWords);
    else if (is(QKeySequence::SelectPreviousWord))
        MoveByKey(false, true, QTextLayout::SkipWords);
    else if (is(QKeySequence::Delete))
        del();
    else if (is(QKeySequence::DeleteEndOfWord)) {
        if (!model.HasSelection())
            ApplyEdit([&] { model.MoveCursor(Step(model.Cursor(), true, QTextLayout::SkipWords), true); }, false);
        del();
    } else if (is(QKeySequence::DeleteStartOfWord)) {
        if (!model.HasSelection())
            ApplyEdit([&] { model.MoveCursor(Step(model.Cursor(), false, QTextLayout::SkipWords), true); }, false);
        del();
    } else if (is(QKeySequence::DeleteCompleteLine)) {
        selectAll();
        cut();
    } else if (is(QKeySequence::Backspace)
               || (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)))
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
    if (event->button() == Qt::RightButton)
        return;
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && tripleClick.isActive()
        && (at - tripleClickAt).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    const bool mark = event->modifiers() & Qt::ShiftModifier;
    const int position = PositionAt(at);
    ApplyEdit([&] { model.MoveCursor(position, mark); }, false);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int position = PositionAt(event->position().toPoint());
    ApplyEdit([&] { model.MoveCursor(position, true); }, false);
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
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
    SelectWordAt(PositionAt(event->position().toPoint()));
    tripleClick.start(QApplication::doubleClickInterval(), this);
    tripleClickAt = event->position().toPoint();
    CopySelectionForX11();
}

void LongLineEdit::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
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
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    blink.stop();
    update();
    QWidget::focusOutEvent(event);
}

void LongLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        const int start = model.Cursor() + event->replacementStart();
        if (event->replacementLength() > 0)
            ApplyEdit([&] { model.Select(start, start + event->replacementLength()); }, false);
        else if (event->replacementStart() != 0)
            ApplyEdit([&] { model.MoveCursor(start, false); }, false);
        InsertFromUser(event->commitString(), true);
    }
    preedit = event->preeditString();
    update();
    updateMicroFocus();
    event->accept();
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // What surrounds the caret, as far as an input method needs it.
    const QString &text = model.Text();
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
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
    const bool all = model.SelectionStart() == 0 && model.SelectionEnd() == model.Text().size();
    connect(AddEntry(menu, "Select All", QKeySequence::SelectAll, "edit-select-all", !model.Text().isEmpty() && !all),
            &QAction::triggered, this, &LongLineEdit::selectAll);
    menu->popup(event->globalPos());
}

void LongLineEdit::dragEnterEvent(QDragEnterEvent *event)
{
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
    ApplyEdit([&] { model.MoveCursor(position, false); }, false);
    InsertFromUser(event->mimeData()->text(), false);
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void LongLineEdit::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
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
        update(CaretRect());
    } else if (event->timerId() == tripleClick.timerId()) {
        tripleClick.stop();
    }
    QWidget::timerEvent(event);
}

void LongLineEdit::RestartBlinking()
{
    caretShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flashTime >= 2)
        blink.start(flashTime / 2, this);
    else
        blink.stop();
}

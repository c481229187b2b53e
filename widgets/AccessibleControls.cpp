#include "widgets/AccessibleControls.h"

#include "widgets/LongLineEdit.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace korvane {

namespace {

// Whether the edit shows its text (a password edit does not).
bool ShowsText(const QLineEdit *edit)
{
    return edit->echoMode() == QLineEdit::Normal;
}
bool ShowsText(const LongLineEdit *)
{
    return true;
}
bool HidesWithStars(const QLineEdit *edit)
{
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
    const QString all = edit->displayText();
    if (offset < 0 || offset >= all.size())
        return QRect();
    const QFontMetrics metrics(edit->font());
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int cursor = std::min(edit->cursorPosition(), int(all.size()));
    const int from = std::min(offset, cursor);
    const int to = std::max(offset, cursor);
    const int shift = metrics.horizontalAdvance(all.mid(from, to - from));
    const int left = caret.left() + caret.width() / 2 + (offset < cursor ? -shift : shift);
    return QRect(left, caret.top(), metrics.horizontalAdvance(all.mid(offset, 1)), caret.height());
}
QRect CharacterRect(const LongLineEdit *edit, int offset)
{
    return edit->CharacterRect(offset);
}
int PositionAt(const QLineEdit *edit, QPoint local)
{
    return edit->inputMethodQuery(Qt::ImCursorPosition, QPointF(local)).toInt();
}
int PositionAt(const LongLineEdit *edit, QPoint local)
{
    return edit->PositionAt(local);
}

// How far from an offset its piece's ends are looked for.
constexpr int BoundaryReach = 4096;

// Boundaries whose piece is the whole of a one-line text.
bool IsWholeLine(QAccessible::TextBoundaryType boundary)
{
    return boundary != QAccessible::CharBoundary && boundary != QAccessible::WordBoundary
           && boundary != QAccessible::SentenceBoundary;
}

QString PieceText(const QString &text, TextPiece piece, int *startOffset, int *endOffset)
{
    *startOffset = piece.start;
    *endOffset = piece.end;
    return piece.start < 0 ? QString() : text.mid(piece.start, piece.end - piece.start);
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
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            addControllingSignal(QStringLiteral("returnPressed()"));
    }

    Edit *edit() const { return static_cast<Edit *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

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
        if (!ShowsText(edit()) || startOffset > endOffset)
            return QString();
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(edit()->text().size()); }

    // The line has one look throughout: one run of attributes over all of it.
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
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }

    QRect characterRect(int offset) const override
    {
        const QRect rect = CharacterRect(edit(), offset);
        return rect.isNull() ? rect : QRect(edit()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = edit()->mapFromGlobal(point);
        if (!edit()->rect().contains(local))
            return -1;
        return PositionAt(edit(), local);
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }

    // Editing, as typing would.
    void deleteText(int startOffset, int endOffset) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->del();
    }
    void insertText(int offset, const QString &text) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setCursorPosition(offset);
        edit()->insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->insert(text);
    }
};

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

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = view()->toPlainText();
        return startOffset > endOffset ? QString() : all.mid(startOffset, endOffset - startOffset);
    }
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
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(std::clamp(position, 0, characterCount()));
        view()->setTextCursor(cursor);
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = view()->textCursor();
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
        cursor.clearSelection();
        view()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        const int count = characterCount();
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(std::clamp(startOffset, 0, count));
        cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }

    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return QRect();
        QTextCursor cursor(view()->document());
        cursor.setPosition(offset);
        const QRect caret = view()->cursorRect(cursor);
        const int width = QFontMetrics(view()->font()).horizontalAdvance(text(offset, offset + 1));
        return QRect(view()->viewport()->mapToGlobal(caret.topLeft()), QSize(width, caret.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return view()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        setSelection(0, startIndex, endIndex);
        view()->ensureCursorVisible();
    }

private:
    // Qt's piece for the boundary around offset, which lies within the text.
    QPair<int, int> Around(int offset, QAccessible::TextBoundaryType boundary) const
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(std::clamp(offset, 0, characterCount()));
        if (boundary == QAccessible::NoBoundary)
            return {0, characterCount()};
        return QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
    }
    QString Piece(QPair<int, int> piece, int *startOffset, int *endOffset) const
    {
        *startOffset = piece.first;
        *endOffset = piece.second;
        return piece.first < 0 ? QString() : text(piece.first, piece.second);
    }
};

// One choice of a drop-down list, as a child of the list's popup view, where
// Qt's own list keeps its items. While the list is closed, the choice made
// stands where the box is and the others are out of sight.
class AccessibleComboChoice : public QAccessibleInterface
{
public:
    AccessibleComboChoice(QComboBox *box, int index) : box(box), index(index) {}

    bool isValid() const override { return box && index < box->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return box ? box->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return box ? QAccessible::queryAccessibleInterface(box->view()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Name && isValid() ? box->itemText(index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        if (open()) {
            const QRect item = box->view()->visualRect(ModelIndex());
            return QRect(box->view()->viewport()->mapToGlobal(item.topLeft()), item.size());
        }
        return QRect(box->mapToGlobal(QPoint(0, 0)), box->size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const bool chosen = box->currentIndex() == index;
        state.focusable = state.selectable = true;
        state.selected = chosen;
        if (open()) {
            state.focused = box->view()->hasFocus() && box->view()->currentIndex() == ModelIndex();
        } else {
            state.focused = chosen && box->hasFocus();
            state.invisible = !chosen;
        }
        return state;
    }

private:
    bool open() const { return box->view()->isVisible(); }
    QModelIndex ModelIndex() const { return box->model()->index(index, box->modelColumn(), box->rootModelIndex()); }

    QPointer<QComboBox> box;
    int index;
};

// A drop-down list's popup view, holding one choice for each of its items;
// the view's own focus and selection events name its rows, which are the
// choices' places.
class AccessibleComboList : public QAccessibleWidget
{
public:
    AccessibleComboList(QAbstractItemView *view, QComboBox *box) : QAccessibleWidget(view, QAccessible::List), box(box)
    {
    }
    ~AccessibleComboList() override
    {
        for (const QAccessible::Id id : choices)
            QAccessible::deleteAccessibleInterface(id);
    }

    // Under the drop-down list, not under the popup that holds the view.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(box.data()); }
    int childCount() const override { return box ? box->count() : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Made once and kept by Qt's registry until the list goes.
        while (int(choices.size()) <= index)
            choices.push_back(
                QAccessible::registerAccessibleInterface(new AccessibleComboChoice(box, int(choices.size()))));
        return QAccessible::accessibleInterface(choices[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (QAccessible::accessibleInterface(choices[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const auto *view = static_cast<QAbstractItemView *>(widget());
        const QModelIndex item = view->indexAt(view->viewport()->mapFromGlobal(QPoint(x, y)));
        return item.isValid() ? child(item.row()) : nullptr;
    }

private:
    QPointer<QComboBox> box;
    mutable std::vector<QAccessible::Id> choices;
};

// A drop-down list that tells its value three ways, as screen readers look
// for it: as its text, as a value that changes with the choice, and by the
// focus moving to the choice made. Its name is its label's.
class AccessibleComboBox : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleValueInterface
{
public:
    explicit AccessibleComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        // While the list is closed; an open list tells its own focus.
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [box](int index) {
            if (index < 0 || !box->hasFocus() || box->view()->isVisible())
                return;
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(box->view());
            if (QAccessibleInterface *choice = list ? list->child(index) : nullptr) {
                QAccessibleEvent focus(choice, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        });
    }

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The popup view alone, as with Qt's own; the choices are its children.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    // Text: the shown value, read-only.
    QString text(int startOffset, int endOffset) const override
    {
        return startOffset > endOffset ? QString() : box()->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = offset < 0 || offset > characterCount() ? -1 : 0;
        *endOffset = offset < 0 || offset > characterCount() ? -1 : characterCount();
        return QString();
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        const QString all = box()->currentText();
        return PieceText(all, TextPieceAt(all, offset, boundary), startOffset, endOffset);
    }
    QString textBeforeOffset(int, QAccessible::TextBoundaryType, int *startOffset, int *endOffset) const override
    {
        return PieceText(QString(), {-1, -1}, startOffset, endOffset);
    }
    QString textAfterOffset(int, QAccessible::TextBoundaryType, int *startOffset, int *endOffset) const override
    {
        return PieceText(QString(), {-1, -1}, startOffset, endOffset);
    }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}

    // Value: the place of the choice in the list.
    QVariant currentValue() const override { return box()->currentIndex(); }
    void setCurrentValue(const QVariant &value) override { box()->setCurrentIndex(value.toInt()); }
    QVariant maximumValue() const override { return std::max(0, box()->count() - 1); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    // Actions: open and close the list, as Qt's own offers, besides taking
    // the focus.
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
};

// The drop-down list whose popup view object is, if any.
QComboBox *ListOfView(QObject *object)
{
    auto *view = qobject_cast<QAbstractItemView *>(object);
    for (QObject *above = view ? view->parent() : nullptr; above; above = above->parent())
        if (auto *box = qobject_cast<QComboBox *>(above))
            return box->view() == view ? box : nullptr;
    return nullptr;
}

QAccessibleInterface *AccessibleControl(const QString &, QObject *object)
{
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return new AccessibleLineEdit<QLineEdit>(edit);
    if (auto *edit = qobject_cast<LongLineEdit *>(object))
        return new AccessibleLineEdit<LongLineEdit>(edit);
    if (auto *box = qobject_cast<QComboBox *>(object); box && !box->isEditable())
        return new AccessibleComboBox(box);
    if (auto *view = qobject_cast<QPlainTextEdit *>(object); view && view->isReadOnly())
        return new AccessiblePlainTextView(view);
    if (QComboBox *box = ListOfView(object); box && !box->isEditable())
        return new AccessibleComboList(static_cast<QAbstractItemView *>(object), box);
    return nullptr;
}

// The focus told before a field's selection and caret. QLineEdit selects its
// text as it takes the focus by Tab, in its focus-in, and QWidget::setFocus
// tells screen readers of the focus only after that: Orca then said the
// selection, and the field with its selection again. A text event of the
// focus widget whose focus has not been told yet waits for that focus (or
// for the end of the current event, should none come).
struct HeldTextEvent
{
    QAccessible::Event type;
    QPointer<QObject> object;
    int start;
    int end;
    int cursor;
};
QAccessible::UpdateHandler nextHandler = nullptr;
QPointer<QObject> focusTold;
std::vector<HeldTextEvent> held;

void OrderedUpdate(QAccessibleEvent *event);

void Forward(QAccessibleEvent *event)
{
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    // No handler sends it to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(OrderedUpdate);
}

void ForwardHeld(QObject *object)
{
    std::vector<HeldTextEvent> events;
    events.swap(held);
    for (const HeldTextEvent &e : events) {
        if (!e.object || (object && e.object != object))
            continue;
        if (e.type == QAccessible::TextSelectionChanged) {
            QAccessibleTextSelectionEvent selection(e.object, e.start, e.end);
            selection.setCursorPosition(e.cursor);
            Forward(&selection);
        } else {
            QAccessibleTextCursorEvent caret(e.object, e.cursor);
            Forward(&caret);
        }
    }
}

void OrderedUpdate(QAccessibleEvent *event)
{
    QObject *object = event->object();
    const QAccessible::Event type = event->type();
    if (type == QAccessible::Focus) {
        focusTold = object;
        Forward(event);
        ForwardHeld(object);
        return;
    }
    const bool textEvent = type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved;
    if (textEvent && object && object != focusTold && object == QApplication::focusWidget()) {
        const auto *text = static_cast<QAccessibleTextCursorEvent *>(event);
        int start = 0, end = 0;
        if (type == QAccessible::TextSelectionChanged) {
            const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
            start = selection->selectionStart();
            end = selection->selectionEnd();
        }
        if (held.empty())
            QTimer::singleShot(0, [] { ForwardHeld(nullptr); });
        held.push_back({type, object, start, end, text->cursorPosition()});
        return;
    }
    Forward(event);
}

} // namespace

TextPiece TextPieceAt(const QString &text, int offset, QAccessible::TextBoundaryType boundary)
{
    const int count = int(text.size());
    if (offset < 0)
        return {-1, -1};
    if (offset >= count)
        return {count, count};
    if (IsWholeLine(boundary))
        return {0, count};
    QTextBoundaryFinder::BoundaryType type;
    switch (boundary) {
    case QAccessible::CharBoundary:
        type = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    default:
        type = QTextBoundaryFinder::Sentence;
        break;
    }
    // Boundaries are looked for near the offset only: a text of a million
    // characters is not walked whole for each question, and a piece longer
    // than the reach is cut where the reach ends. The ends of the stretch
    // looked at are boundaries of every kind, so both searches end within it.
    const int from = std::max(0, offset - BoundaryReach);
    const int to = std::min(count, offset + BoundaryReach);
    QTextBoundaryFinder finder(type, text.constData() + from, to - from);
    finder.setPosition(offset - from + 1);
    const int start = from + int(finder.toPreviousBoundary());
    finder.setPosition(offset - from);
    const int end = from + int(finder.toNextBoundary());
    return {start, end};
}

void InstallAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleControl);
        nextHandler = QAccessible::installUpdateHandler(OrderedUpdate);
        return true;
    }();
    (void)installed;
}

} // namespace korvane

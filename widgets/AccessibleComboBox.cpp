// SPDX-License-Identifier: MIT
// What screen readers are told of a drop-down list and its choices.

#include "widgets/AccessibleInterfaces.h"

#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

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

} // namespace

QAccessibleInterface *AccessibleComboBoxOf(QObject *object)
{
    if (auto *box = qobject_cast<QComboBox *>(object); box && !box->isEditable())
        return new AccessibleComboBox(box);
    if (QComboBox *box = ListOfView(object); box && !box->isEditable())
        return new AccessibleComboList(static_cast<QAbstractItemView *>(object), box);
    return nullptr;
}

} // namespace korvane

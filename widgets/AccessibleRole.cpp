// SPDX-License-Identifier: MIT

#include "widgets/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

namespace korvane {

namespace {

constexpr char AccessibleRoleProperty[] = "accessibleRole";

// A widget with the role given; a link can also be pressed, as a click on it
// would, so that screen readers can follow it.
class AccessibleWithRole : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Link)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (role() != QAccessible::Link || actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        const QPointF middle = QRectF(widget()->rect()).center();
        const QPointF global = widget()->mapToGlobal(middle);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, middle, global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(widget(), &click);
        }
    }
};

// Qt asks the installed factories first for every object's interface.
QAccessibleInterface *AccessibleWithRoleFor(const QString &, QObject *object)
{
    const QVariant role = object ? object->property(AccessibleRoleProperty) : QVariant();
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !role.isValid())
        return nullptr;
    return new AccessibleWithRole(widget, QAccessible::Role(role.toInt()));
}

} // namespace

void SetAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    static const bool installed = (QAccessible::installFactory(AccessibleWithRoleFor), true);
    (void)installed;
    widget->setProperty(AccessibleRoleProperty, int(role));
    // Qt may have made the widget's interface already (a label's text does):
    // the next query makes it anew, with the role.
    if (const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget));
        QAccessible::accessibleInterface(id) && QAccessible::accessibleInterface(id)->role() != role)
        QAccessible::deleteAccessibleInterface(id);
}

} // namespace korvane

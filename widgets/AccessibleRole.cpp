#include "widgets/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char AccessibleRoleProperty[] = "accessibleRole";

// Qt asks the installed factories first for every object's interface.
QAccessibleInterface *AccessibleWithRole(const QString &, QObject *object)
{
    const QVariant role = object ? object->property(AccessibleRoleProperty) : QVariant();
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !role.isValid())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}

} // namespace

void SetAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    static const bool installed = (QAccessible::installFactory(AccessibleWithRole), true);
    (void)installed;
    widget->setProperty(AccessibleRoleProperty, int(role));
    // Qt may have made the widget's interface already (a label's text does):
    // the next query makes it anew, with the role.
    if (const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget));
        QAccessible::accessibleInterface(id) && QAccessible::accessibleInterface(id)->role() != role)
        QAccessible::deleteAccessibleInterface(id);
}

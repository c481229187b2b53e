// SPDX-License-Identifier: MIT

#pragma once

// Accessible roles that screen readers show, where Qt's own would mislead.

#include <QAccessible>

class QWidget;

namespace korvane {

// Gives window or control the accessible role that screen readers show for
// it (a plain widget that is a window, a label that is a link).
void SetAccessibleRole(QWidget *widget, QAccessible::Role role);

} // namespace korvane

// SPDX-License-Identifier: MIT

#include "widgets/MenuBarHighlight.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace korvane {

namespace {

// The application's style, but for the menu bar's entry under the keyboard
// and Alt's way into the bar.
class KeyboardHighlightStyle : public QProxyStyle
{
public:
    // A style of the application's kind, chosen by -style or the desktop.
    KeyboardHighlightStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // The menu bar takes the focus while the keyboard is on it.
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) && widget && widget->hasFocus()) {
            QStyleOptionMenuItem shown = *item;
            shown.state |= State_Sunken;
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void ShowKeyboardHighlight(QMenuBar *menuBar)
{
    auto *style = new KeyboardHighlightStyle;
    style->setParent(menuBar);
    menuBar->setStyle(style);
}

void EnterMenuBar(QMenuBar *menuBar)
{
    // QMenuBar has no public way into its keyboard mode but Alt, which it
    // watches on its window: the override that a press of Alt alone sends,
    // then the release. A key event of a modifier key carries the modifiers
    // from before it (QKeyEvent::modifiers() turns the key's own in or out).
    QWidget *window = menuBar->window();
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(window, &release);
}

} // namespace korvane

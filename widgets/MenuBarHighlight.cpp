#include "widgets/MenuBarHighlight.h"

#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// The application's style, but for the menu bar's entry under the keyboard.
class KeyboardHighlightStyle : public QProxyStyle
{
public:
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
};

} // namespace

void ShowKeyboardHighlight(QMenuBar *menuBar)
{
    auto *style = new KeyboardHighlightStyle;
    style->setParent(menuBar);
    menuBar->setStyle(style);
}

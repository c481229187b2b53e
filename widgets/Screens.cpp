// SPDX-License-Identifier: MIT

#include "widgets/Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace korvane {

// Collects each screen's full geometry, task bars included; without screens the list is empty.
std::vector<ScreenArea> ConnectedScreens()
{
    std::vector<ScreenArea> screens;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        // Inserting in front keeps the others in Qt's order: A, primary, B becomes primary, A, B.
        screens.insert(screen == primary ? screens.begin() : screens.end(),
                       ScreenArea{area.left(), area.top(), area.width(), area.height()});
    }
    return screens;
}

} // namespace korvane

// SPDX-License-Identifier: MIT

#include "about/ProgramPicture.h"

#include "widgets/AccessibleRole.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

// The design's grid.
constexpr qreal DesignWidth = 60;
constexpr qreal DesignHeight = 53;

} // namespace

ProgramPicture::ProgramPicture(QWidget *parent) : QLabel(parent)
{
    // The picture has no text of its own, so its role tells assistive tools that it is a graphic.
    SetAccessibleRole(this, QAccessible::Graphic);
}

// QLabel's own painting is not called, so a text or pixmap set on this label would not show.
void ProgramPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on, coordinates are design units. The extra unit of height leaves a strip below
    // the tile: in a label 57 high, the tile ends at 53 * 57 / 54, about 55.9.
    painter.scale(width() / DesignWidth, height() / (DesignHeight + 1));
    // Without a pen the shapes are filled only, so no outline widens them.
    painter.setPen(Qt::NoPen);

    QLinearGradient tile(0, 0, 0, DesignHeight);
    tile.setColorAt(0, QColor(30, 90, 170));
    tile.setColorAt(1, QColor(68, 138, 208));
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(0, 0, DesignWidth, DesignHeight), 8, 8);

    // The lines of text, as long as they were typed.
    painter.setBrush(QColor(240, 244, 250));
    for (const QRectF &line : {QRectF(9, 10, 17, 3), QRectF(9, 16, 12, 3), QRectF(9, 22, 7, 2), QRectF(9, 27, 17, 3),
                               QRectF(9, 33, 12, 3), QRectF(9, 39, 7, 3)})
        painter.drawRect(line);

    QPainterPath arrow;
    arrow.addPolygon(QPolygonF({QPointF(29, 25), QPointF(35, 25), QPointF(35, 21.5), QPointF(41, 27.5),
                                QPointF(35, 33.5), QPointF(35, 30), QPointF(29, 30)}));
    arrow.closeSubpath();
    painter.setBrush(QColor(255, 210, 80));
    painter.drawPath(arrow);

    // The bytes they make: a short, striped stack.
    painter.setBrush(QColor(250, 250, 255));
    painter.drawRect(QRectF(44, 20, 9, 15));
    painter.setBrush(QColor(200, 215, 235));
    // The stripes divide the 9-unit stack into three equal parts, each one unit dark and two
    // light.
    for (const qreal left : {44, 47, 50})
        painter.drawRect(QRectF(left, 20, 1, 15));
}

} // namespace korvane

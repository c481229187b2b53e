// SPDX-License-Identifier: MIT

#pragma once

// The program's picture in the About box, drawn rather than stretched.

#include <QLabel>

namespace korvane {

// Lines of text squeezed by an arrow into a short stack of bytes, on a blue
// tile: the 60 x 53 design, drawn at the label's size and at the screen's
// device pixel ratio, so that it is sharp at any scale.
class ProgramPicture : public QLabel
{
public:
    explicit ProgramPicture(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvane

// SPDX-License-Identifier: MIT

#pragma once

// Where windows go on the screen: boxes and dialogs centred the first time
// and kept inside the screen, the main window's frame brought onto the
// screen once it is framed, and its designed size kept in the normal state.

#include <QObject>
#include <QPoint>
#include <QSize>

#include <optional>

class QRect;
class QTimer;
class QWidget;

namespace korvane {

// Readies a box, dialog or the log window that is about to be shown: it is
// kept above the owner, moved to the middle of the owner's screen the first
// time, left where it was afterwards, and kept inside the screen's available
// area either way.
void PlaceOnShow(QWidget *window);

// Where a frame goes so that it lies inside area: as near as it can be to
// where it is, and, for a frame larger than the area, its top-left corner
// inside.
QPoint KeptInside(const QRect &frame, const QRect &area);

// Once the window manager has framed window (a second at most), moves it so
// that its whole frame is on its screen, or at least the top-left corner.
// For a window that has just been shown; a maximised one stays as it is.
void KeepFrameOnScreenWhenFramed(QWidget *window);

// Keeps window at the size it has now whenever it is in the normal state,
// while the window manager may still maximise it. A maximum size hint would
// forbid both (window managers take a window that cannot be resized for one
// that cannot be maximised), so the window only gets its size as the
// minimum, and springs back once a drag of its edges has ended, to the place
// its frame had before the drag. Back from maximised, it returns to its
// normal place and size as well. The keeper belongs to the window.
class DesignedSizeKeeper : public QObject
{
public:
    explicit DesignedSizeKeeper(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SpringBack();
    bool InNormalState() const;

    QWidget *const window;
    const QSize designedSize;
    QTimer *const springBack;          // the designed size and place again once a drag has ended
    std::optional<QPoint> normalPlace; // where the frame was last at the designed size
};

} // namespace korvane

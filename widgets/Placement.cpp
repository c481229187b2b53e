// SPDX-License-Identifier: MIT

#include "widgets/Placement.h"

#include "widgets/FramePlace.h"
#include "widgets/Stacking.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace korvane {

namespace {

constexpr char ShownBeforeProperty[] = "shownBefore";

// The frame that the window manager gives window, or, before it has framed
// the window, the one it will give: as wide around it as the owner's.
QRect ExpectedFrame(const QWidget *window)
{
    const QWidget *owner = OwnerWindow();
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frame != client || !owner || owner == window)
        return frame;
    const QRect ownerFrame = owner->frameGeometry();
    const QRect ownerClient = owner->geometry();
    return client.adjusted(ownerFrame.left() - ownerClient.left(), ownerFrame.top() - ownerClient.top(),
                           ownerFrame.right() - ownerClient.right(), ownerFrame.bottom() - ownerClient.bottom());
}

} // namespace

QPoint KeptInside(const QRect &frame, const QRect &area)
{
    return QPoint(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
                  std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
}

void PlaceOnShow(QWidget *window)
{
    KeepAboveOwner(window);
    const bool shownBefore = window->property(ShownBeforeProperty).toBool();
    // The first time on the screen that holds the main window, where the
    // user is looking.
    const QWidget *owner = OwnerWindow();
    const QScreen *screen = shownBefore                ? window->screen()
                            : owner && owner != window ? owner->screen()
                                                       : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = ExpectedFrame(window);
    // A window that may be resized is made small enough to fit (the log
    // window at a large scale factor); a fixed one keeps its size.
    if (window->minimumSize() != window->maximumSize()) {
        const QSize border = frame.size() - window->size();
        const QSize fitting = window->size().boundedTo(area.size() - border).expandedTo(window->minimumSize());
        if (fitting != window->size()) {
            window->resize(fitting);
            frame.setSize(fitting + border);
        }
    }
    if (!shownBefore)
        frame.moveCenter(area.center());
    window->setProperty(ShownBeforeProperty, true);
    // Where it was left, or centred, the window stays inside the available
    // area (which may be smaller than the window: its top-left corner, and so
    // its title bar, shows).
    frame.moveTopLeft(KeptInside(frame, area));
    // Before the window manager has framed the window, a move places its
    // client area; afterwards, its frame.
    const bool framed = window->frameGeometry() != window->geometry();
    const QPoint now = framed ? window->frameGeometry().topLeft() : window->geometry().topLeft();
    const QPoint place = framed ? frame.topLeft() : frame.topLeft() + (now - ExpectedFrame(window).topLeft());
    if (place != now)
        window->move(place);
}

void KeepFrameOnScreenWhenFramed(QWidget *window)
{
    // The frame is known only once the window manager has framed the window,
    // and a move before that would place the client area instead.
    auto *timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, checks = 0]() mutable {
        if (window->frameGeometry() == window->geometry() && ++checks < 20)
            return;
        timer->deleteLater();
        const QScreen *screen = window->screen();
        if (!screen || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        const QPoint place = KeptInside(window->frameGeometry(), screen->geometry());
        if (place != window->frameGeometry().topLeft())
            window->move(place);
    });
    timer->start(50);
}

DesignedSizeKeeper::DesignedSizeKeeper(QWidget *window)
    : QObject(window), window(window), designedSize(window->size()), springBack(new QTimer(this))
{
    window->setMinimumSize(designedSize);
    springBack->setSingleShot(true);
    // Resizing during the drag would fight the window manager.
    springBack->setInterval(150);
    connect(springBack, &QTimer::timeout, this, &DesignedSizeKeeper::SpringBack);
    window->installEventFilter(this);
}

bool DesignedSizeKeeper::InNormalState() const
{
    return !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

bool DesignedSizeKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window)
        return false;
    // A window shown maximised has its normal place only as asked for.
    if (event->type() == QEvent::Show && !normalPlace)
        normalPlace = window->pos();
    // Back from maximised, window managers invent a normal place and size
    // for a window that was maximised before it was first shown (and some
    // keep the maximised size): the window goes back to where it was.
    if (event->type() == QEvent::WindowStateChange
        && (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMaximized) && InNormalState())
        springBack->start();
    if (!InNormalState())
        return false;
    if (event->type() == QEvent::Resize && window->size() != designedSize)
        springBack->start();
    // A drag of the top or left edge moves the window as well; only a move
    // at the designed size is the user's.
    if (event->type() == QEvent::Move && window->size() == designedSize && !springBack->isActive())
        normalPlace = FramePlace(window);
    return false;
}

void DesignedSizeKeeper::SpringBack()
{
    if (!InNormalState())
        return;
    const QPoint place = normalPlace.value_or(FramePlace(window));
    if (window->size() != designedSize)
        window->resize(designedSize);
    if (FramePlace(window) != place)
        window->move(place);
}

} // namespace korvane

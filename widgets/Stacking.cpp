// SPDX-License-Identifier: MIT

#include "widgets/Stacking.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace korvane {

namespace {

QPointer<QWidget> ownerWindow;

} // namespace

void SetOwnerWindow(QWidget *owner)
{
    ownerWindow = owner;
}

QWidget *OwnerWindow()
{
    return ownerWindow;
}

void KeepAboveOwner(QWidget *window)
{
    if (!ownerWindow || ownerWindow == window || !ownerWindow->windowHandle())
        return;
    // X11 marks only dialog-like windows as transient. A plain window keeps
    // its own task bar entry and minimise button, and shares the owner's
    // stay-on-top state instead, as owned windows do elsewhere.
    if (window->windowType() == Qt::Window) {
        SetStaysOnTop(window, ownerWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        return;
    }
    // A transient parent rather than a parent widget: the box keeps its own
    // font and placement, and nobody but its creator owns it.
    window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(ownerWindow->windowHandle());
}

void SetStaysOnTop(QWidget *window, bool onTop)
{
    const Qt::WindowFlags flags = window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == window->windowFlags())
        return;
    if (QWindow *handle = window->windowHandle(); handle && window->isVisible()) {
        // setWindowFlags() would hide the visible window and show it again;
        // the native window takes the new flag in place.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

} // namespace korvane

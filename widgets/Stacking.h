// SPDX-License-Identifier: MIT

#pragma once

// Which window stays above which: the boxes, dialogs and the log window
// above the application's main window, which may stay on top of all others.

class QWidget;

namespace korvane {

// The application's main window, which every box, dialog and the log window
// belong to: the window manager keeps them above it, even when it stays on top.
void SetOwnerWindow(QWidget *owner);
QWidget *OwnerWindow();

// Makes window (a box, dialog or the log window about to be shown) stay above
// the owner: a box or dialog is made transient for it; a plain window stays
// on top whenever the owner does.
void KeepAboveOwner(QWidget *window);

// Turns a window's stay-on-top state on or off, in place when it is shown.
void SetStaysOnTop(QWidget *window, bool onTop);

} // namespace korvane

#pragma once

// What the windows share of the application: its title, the plain message
// box, and the report for an exception that escapes an event handler.

#include <QAccessible>
#include <QString>

class QWidget;

#include <exception>
#include <stdexcept>

// The program's own exception class; its message is shown by the report.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
};

// The title of the running executable, and of the one at exePath (see
// ApplicationTitle).
QString AppTitle();
QString AppTitle(const QString &exePath);

// Modal box with one text, one OK button and no icon, centred on the screen.
void ShowMessage(const QString &text);

// Modal error box for an exception: its message for an Exception, an empty
// text for anything else that was thrown.
void ShowException(std::exception_ptr error);

// Moves a window that is about to be shown for the first time to the middle
// of the primary screen; a window shown before stays where it was left. Either
// way the window is kept inside the screen's available area.
void CentreOnFirstShow(QWidget *window, bool &shownBefore);

// Gives window or control the accessible role that screen readers show for
// it, where Qt's own would mislead (a plain widget that is a window, a label
// that is a link).
void SetAccessibleRole(QWidget *widget, QAccessible::Role role);

// The application's main window, which every box, dialog and the log window
// belong to: the window manager keeps them above it, even when it stays on top.
void SetOwnerWindow(QWidget *owner);
// Makes window (a box, dialog or the log window about to be shown) stay above
// the owner: a box or dialog is made transient for it; a plain window stays
// on top whenever the owner does.
void KeepAboveOwner(QWidget *window);

// Turns a window's stay-on-top state on or off, in place when it is shown.
void SetStaysOnTop(QWidget *window, bool onTop);

// Runs an event handler; an exception that escapes it is reported and the
// program goes on.
template <class Handler>
void RunHandler(Handler &&handler)
{
    try {
        handler();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

// A slot that runs one of a window's event handlers through RunHandler.
template <class Form>
auto Handler(Form *form, void (Form::*handler)())
{
    return [form, handler] { RunHandler([form, handler] { (form->*handler)(); }); };
}

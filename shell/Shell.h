#pragma once

// What the windows share of the application: its title, the plain message
// box, and the report for an exception that escapes an event handler.

#include <QAccessible>
#include <QFont>
#include <QPoint>
#include <QString>

class QRect;
class QWidget;

#include <exception>
#include <stdexcept>

// The program's own exception class; its message is shown by the report.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
};

// The application's title, which the message boxes and the About box show;
// set once at start-up from the executable's name (see ApplicationTitle).
void SetAppTitle(const QString &title);
QString AppTitle();

// Keeps a process-wide window pointer (frmMain, frmLog, ...) pointing at its
// window while the window lives.
template <class Form>
class FormInstance
{
public:
    FormInstance(Form *&global, Form *form) : global(global), form(form) { global = form; }
    ~FormInstance()
    {
        if (global == form)
            global = nullptr;
    }
    FormInstance(const FormInstance &) = delete;
    FormInstance &operator=(const FormInstance &) = delete;

private:
    Form *&global;
    Form *form;
};

// The font that the windows were designed with: family at 8 points.
QFont DesignFont(const QString &family);

// Modal box with one text, one OK button and no icon, centred on the screen.
void ShowMessage(const QString &text);

// Modal error box for an exception: its message for an Exception, an empty
// text for anything else that was thrown.
void ShowException(std::exception_ptr error);

// Readies a box, dialog or the log window that is about to be shown: it is
// kept above the owner, moved to the middle of the primary screen the first
// time, left where it was afterwards, and kept inside the screen's available
// area either way.
void PlaceOnShow(QWidget *window);

// Where a frame goes so that it lies inside area: as near as it can be to
// where it is, and, for a frame larger than the area, its top-left corner
// inside.
QPoint KeptInside(const QRect &frame, const QRect &area);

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

// A fixed dialog (Settings, About) offers no minimise, maximise or resize
// through its hints; where the window manager offers minimise all the same
// (openbox does for every dialog), the dialog comes back at once: a modal
// dialog out of sight would leave its owner blocked with nothing to close.
void KeepFixedDialog(QWidget *dialog);

// Keeps Alt with a letter out of an edit: it is how users look for a menu,
// never text to type. Alt alone still reaches the menu bar.
void IgnoreAltLetters(QWidget *edit);

// Whether the platform tells windows where they are on the screen: Wayland
// gives its clients no global position, and places them itself.
bool PlatformKnowsWindowPlaces();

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

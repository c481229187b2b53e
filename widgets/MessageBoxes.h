// SPDX-License-Identifier: MIT

#pragma once

// The plain message box, the report for an exception that escapes an event
// handler, and the application title that captions both.

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace korvane {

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

// Modal box with one text, one OK button and no icon, centred on the screen.
void ShowMessage(const QString &text);

// Modal error box for an exception: its message for an Exception, an empty
// text for anything else that was thrown.
void ShowException(std::exception_ptr error);

} // namespace korvane

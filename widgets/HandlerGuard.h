// SPDX-License-Identifier: MIT

#pragma once

// Event handlers run under a guard: an exception that escapes one is
// reported in a box and the program goes on.

#include "widgets/MessageBoxes.h"

#include <exception>

namespace korvane {

// Runs an event handler; an exception that escapes it is reported.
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

} // namespace korvane

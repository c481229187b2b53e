// SPDX-License-Identifier: MIT

#pragma once

// Control characters written out, for text that must stay on one line.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

// Copies text to out, at most room bytes, with every control character
// written out ("\n", "\r", "\t", "\x1b"), so that a message (a path that holds
// a line feed, say) can never become two lines, nor move a terminal's cursor.
// In UTF-8 text, what else breaks or reorders a line is written out as well
// ("\u0085", "\u2029", "\u202e", "\u200f", "\u061c"). An escape is never cut. Returns the bytes
// written.
std::size_t EscapeControls(std::string_view text, char *out, std::size_t room);

// text with its control characters written out, whole.
std::string EscapeControls(std::string_view text);

} // namespace korvane

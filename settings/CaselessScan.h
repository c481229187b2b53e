// SPDX-License-Identifier: MIT

#pragma once

// Finds, in a text of any size, each place where one of a few characters
// stands in either case: the INI search jumps between these places instead
// of walking the text line by line.

#include <cstddef>
#include <functional>
#include <string_view>

namespace korvane {

// Calls visit with the offset of each character of text that is one of
// lowers (ASCII, in lower case) in either case, or one of exact as it is,
// from the first to the last, until visit returns false. Up to four of them
// are looked for many bytes at a time, in one pass; more one byte at a time.
void ScanCaseless(std::string_view text, std::string_view lowers, std::string_view exact,
                  const std::function<bool(std::size_t)> &visit);
void ScanCaseless(std::string_view text, std::string_view lowers, const std::function<bool(std::size_t)> &visit);

} // namespace korvane

// SPDX-License-Identifier: MIT

#pragma once

namespace korvane {

// '0'-'9', 'A'-'F' and 'a'-'f' give 0 to 15; every other character gives -1.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace korvane

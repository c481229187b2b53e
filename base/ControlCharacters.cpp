// SPDX-License-Identifier: MIT

#include "base/ControlCharacters.h"

#include <cstring>

namespace korvane {

namespace {

// The length of the UTF-8 sequence at text[at] when it encodes a character
// that breaks or reorders a line: a C1 control (U+0080 to U+009F, NEL among
// them), the line and paragraph separators (U+2028, U+2029) or any of
// Unicode's bidirectional controls (Bidi_Control: U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069), which can make a line read in another
// order. Its code point goes to codePoint. 0 for anything else.
std::size_t LineBreakingCharacter(std::string_view text, std::size_t at, unsigned &codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (at + 1 < text.size() && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) {
        codePoint = byte(1);
        return 2;
    }
    if (at + 1 < text.size() && byte(0) == 0xD8 && byte(1) == 0x9C) {
        codePoint = 0x061C;
        return 2;
    }
    if (at + 2 >= text.size() || byte(0) != 0xE2)
        return 0;
    codePoint = 0x2000 | (unsigned(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    const bool continued = (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80;
    const bool breaking = (codePoint >= 0x200E && codePoint <= 0x200F) || (codePoint >= 0x2028 && codePoint <= 0x202E)
                          || (codePoint >= 0x2066 && codePoint <= 0x2069);
    return continued && breaking ? 3 : 0;
}

} // namespace

std::size_t EscapeControls(std::string_view text, char *out, std::size_t room)
{
    static const char digits[] = "0123456789abcdef";
    std::size_t length = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        char escaped[6] = {c};
        std::size_t size = 1;
        std::size_t taken = 1;
        unsigned codePoint = 0;
        if (byte < 0x20 || byte == 0x7F) {
            escaped[0] = '\\';
            size = 2;
            if (c == '\n')
                escaped[1] = 'n';
            else if (c == '\r')
                escaped[1] = 'r';
            else if (c == '\t')
                escaped[1] = 't';
            else
                escaped[1] = 'x', escaped[2] = digits[byte >> 4], escaped[3] = digits[byte & 0xF], size = 4;
        } else if ((taken = LineBreakingCharacter(text, at, codePoint)) != 0) {
            const char written[6] = {'\\',
                                     'u',
                                     digits[codePoint >> 12],
                                     digits[(codePoint >> 8) & 0xF],
                                     digits[(codePoint >> 4) & 0xF],
                                     digits[codePoint & 0xF]};
            std::memcpy(escaped, written, sizeof written);
            size = sizeof written;
        } else {
            taken = 1;
        }
        // An escape is never cut in two.
        if (length + size > room)
            break;
        std::memcpy(out + length, escaped, size);
        length += size;
        at += taken;
    }
    return length;
}

std::string EscapeControls(std::string_view text)
{
    std::string escaped(text.size() * 4, '\0');
    escaped.resize(EscapeControls(text, escaped.data(), escaped.size()));
    return escaped;
}

} // namespace korvane

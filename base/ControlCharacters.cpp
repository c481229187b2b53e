#include "base/ControlCharacters.h"

#include <cstring>

std::size_t EscapeControls(std::string_view text, char *out, std::size_t room)
{
    static const char digits[] = "0123456789abcdef";
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char escaped[4] = {c};
        std::size_t size = 1;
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
        }
        // An escape is never cut in two.
        if (length + size > room)
            break;
        std::memcpy(out + length, escaped, size);
        length += size;
    }
    return length;
}

std::string EscapeControls(std::string_view text)
{
    std::string escaped(text.size() * 4, '\0');
    escaped.resize(EscapeControls(text, escaped.data(), escaped.size()));
    return escaped;
}

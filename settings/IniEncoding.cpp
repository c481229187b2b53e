// SPDX-License-Identifier: MIT

#include "settings/IniEncoding.h"

#include <cstdint>

namespace korvane {

namespace {

void AppendUtf8(std::string &out, std::uint32_t point)
{
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

// The code point of the UTF-8 sequence at text[at], and its length; a byte
// that starts no whole, shortest sequence is U+FFFD, one byte long. The
// three-byte forms of surrogates are taken, as DecodeIniText makes them.
std::uint32_t NextPoint(const std::string &text, std::size_t at, std::size_t &length)
{
    const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(text[at + i])); };
    const std::uint32_t lead = byte(0);
    // Stays 1 on each failure below, so the caller steps over one bad byte and tries again at the
    // next.
    length = 1;
    if (lead < 0x80)
        return lead;
    const std::size_t size = lead >= 0xF0 && lead < 0xF5   ? 4
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                                                           : 0;
    if (size == 0 || at + size > text.size())
        return 0xFFFD;
    // Drops the length bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    std::uint32_t point = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0xFFFD;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // The least value each length may carry, indexed by size: E0 80 80 decodes to 0, below 0x800,
    // and is refused as overlong.
    constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < shortest[size] || point > 0x10FFFF)
        return 0xFFFD;
    length = size;
    return point;
}

} // namespace

IniText DecodeIniText(std::string bytes)
{
    IniText decoded;
    const bool little = bytes.compare(0, 2, "\xFF\xFE") == 0;
    const bool big = bytes.compare(0, 2, "\xFE\xFF") == 0;
    if (!little && !big) {
        decoded.text = std::move(bytes);
        return decoded;
    }
    decoded.encoding = little ? IniEncoding::Utf16Le : IniEncoding::Utf16Be;
    // An odd last byte is half a unit; it goes to tail undecoded and is written back as it was.
    const std::size_t end = bytes.size() - (bytes.size() % 2);
    decoded.tail = bytes.substr(end);
    const auto unit = [&](std::size_t at) {
        const auto first = std::uint32_t(static_cast<unsigned char>(bytes[at]));
        const auto second = std::uint32_t(static_cast<unsigned char>(bytes[at + 1]));
        return little ? first | (second << 8) : (first << 8) | second;
    };
    decoded.text.reserve(end);
    for (std::size_t at = 2; at < end; at += 2) {
        std::uint32_t point = unit(at);
        // A high surrogate joins only a low one right after it: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. One left alone is encoded as it stands.
        if (point >= 0xD800 && point < 0xDC00 && at + 2 < end) {
            const std::uint32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        AppendUtf8(decoded.text, point);
    }
    return decoded;
}

std::string EncodeIniText(const IniText &text)
{
    if (text.encoding == IniEncoding::Bytes)
        return text.text + text.tail;
    const bool little = text.encoding == IniEncoding::Utf16Le;
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    // Enough for any text: a sequence of one to three bytes becomes one two-byte unit, and four
    // bytes become two units.
    bytes.reserve(2 + 2 * text.text.size() + text.tail.size());
    const auto put = [&](std::uint32_t unit) {
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    };
    for (std::size_t at = 0; at < text.text.size();) {
        std::size_t length = 1;
        const std::uint32_t point = NextPoint(text.text, at, length);
        at += length;
        if (point < 0x10000) {
            put(point);
        } else {
            put(0xD800 + ((point - 0x10000) >> 10));
            put(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return bytes + text.tail;
}

} // namespace korvane

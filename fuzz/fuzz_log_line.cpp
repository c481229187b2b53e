// SPDX-License-Identifier: MIT
// Any message at any moment: one line of at most 1022 characters and its
// line feed, NUL-terminated, inside the 1024-byte buffer, with no other
// control character in it.

#include "log/Log.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace korvane;

namespace {

std::size_t Format(char (&buffer)[LogLineBufferSize], std::chrono::system_clock::time_point when, const char *format,
                   ...) __attribute__((format(printf, 3, 4)));
std::size_t Format(char (&buffer)[LogLineBufferSize], std::chrono::system_clock::time_point when, const char *format,
                   ...)
{
    va_list args;
    va_start(args, format);
    const std::size_t length = FormatLogLine(buffer, when, format, args);
    va_end(args);
    return length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::int64_t millis = 0;
    if (size >= sizeof millis) {
        std::memcpy(&millis, data, sizeof millis);
        data += sizeof millis;
        size -= sizeof millis;
    }
    // Within what the clock's nanoseconds can hold: about ±290 years from 1970.
    millis %= std::int64_t(9) * 1000 * 1000 * 1000 * 1000;
    const std::string message(reinterpret_cast<const char *>(data), size);
    char buffer[LogLineBufferSize];
    const std::size_t length =
        Format(buffer, std::chrono::system_clock::time_point(std::chrono::milliseconds(millis)), "%s", message.c_str());
    if (length >= LogLineBufferSize || buffer[length] != '\0' || buffer[length - 1] != '\n')
        __builtin_trap();
    for (std::size_t i = 0; i + 1 < length; ++i)
        if (static_cast<unsigned char>(buffer[i]) < 0x20 || buffer[i] == 0x7F)
            __builtin_trap();
    return 0;
}

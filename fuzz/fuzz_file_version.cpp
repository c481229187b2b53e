// SPDX-License-Identifier: MIT
// Any bytes as an executable: a version or nothing, never a read outside them.

#include "about/VersionNote_elf.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ReadAt read = [data, size](std::uint64_t offset, std::size_t length, void *out) {
        if (offset > size || length > size - offset)
            __builtin_trap(); // every read is checked before it is made
        std::memcpy(out, data + offset, length);
        return true;
    };
    if (const auto version = ReadVersionNote(read, size))
        (void)FormatFileVersion(*version);
    return 0;
}

// SPDX-License-Identifier: MIT
// Any text in the hex-listing edit: no crash, no hang, nothing stored past
// the 1024-byte buffers, and a result only when zlib says Z_OK.

#include "codec/HexListing.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view listing(reinterpret_cast<const char *>(data), size);
    std::string text = "unchanged";
    const UncompressResult result = UncompressListing(listing, text);
    if (result != UncompressResult::Ok && text != "unchanged")
        __builtin_trap();
    if (result == UncompressResult::Ok && (text.size() > ZlibBufferSize || text.find('\0') != std::string::npos))
        __builtin_trap();
    return 0;
}

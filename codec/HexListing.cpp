// SPDX-License-Identifier: MIT

#include "codec/HexListing.h"

#include "base/HexDigit.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace korvane {

// Turns bytes into a hex listing and back, with a zlib call on either side. Compressing lists just
// the bytes that compress reports as written. Uncompressing decodes the listing into a zeroed
// buffer, tests the number of digits for parity and inflates what was stored.
std::string HexListing(const unsigned char *data, std::size_t length)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string listing;
    // Four characters for each byte, so the appends below do not reallocate. The bytes 0A FF give
    // "0A, FF, ", with the separator after the last one too.
    listing.reserve(4 * length);
    for (std::size_t i = 0; i < length; ++i) {
        listing += digits[data[i] >> 4];
        listing += digits[data[i] & 0x0F];
        listing += ", ";
    }
    return listing;
}

bool CompressToListing(std::string_view text, std::string &listing, std::size_t &length)
{
    ZlibBuffer compressed;
    uLongf compressedLength = compressed.size();
    // zlib's own result codes are not told apart: only Z_OK is success.
    if (compress(compressed.data(), &compressedLength, reinterpret_cast<const Bytef *>(text.data()), text.size())
        != Z_OK)
        return false;
    listing = HexListing(compressed.data(), compressedLength);
    length = compressedLength;
    return true;
}

std::size_t DecodeHexListing(std::string_view listing, ZlibBuffer &decoded)
{
    std::size_t digits = 0;
    for (char c : listing) {
        const int v = HexDigitValue(c);
        if (v < 0)
            continue;
        const std::size_t index = digits / 2;
        // The byte is built by adding to zero: "3" then "F" gives 48 + 15 = 63.
        if (index < decoded.size())
            decoded[index] += (digits % 2 == 0) ? v * 16 : v;
        ++digits;
    }
    return digits;
}

UncompressResult UncompressListing(std::string_view listing, std::string &text)
{
    ZlibBuffer decoded{};
    const std::size_t digits = DecodeHexListing(listing, decoded);
    if (digits % 2 != 0)
        return UncompressResult::Uneven;

    // More digits may be counted than stored: 2050 digits make 1025 pairs, of which 1024 were
    // kept.
    const std::size_t sourceLength = std::min(digits / 2, decoded.size());
    // Only the bytes that inflate writes are read back, so this buffer needs
    // no clearing.
    ZlibBuffer inflated;
    uLongf inflatedLength = inflated.size();
    if (uncompress(inflated.data(), &inflatedLength, decoded.data(), sourceLength) != Z_OK)
        return UncompressResult::Failed;

    const auto *begin = reinterpret_cast<const char *>(inflated.data());
    // inflatedLength bounds the search, as inflated data need not contain a zero byte.
    text.assign(begin, strnlen(begin, inflatedLength));
    return UncompressResult::Ok;
}

} // namespace korvane

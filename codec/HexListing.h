// SPDX-License-Identifier: MIT

#pragma once

// The compression bench without its window: zlib's one-shot calls on fixed
// 1024-byte buffers and the hex listing that the two directions exchange.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

constexpr std::size_t ZlibBufferSize = 1024;

// No longer text can compress into the buffer. Deflate spends at least two
// bits on a match of 258 bytes (its longest), so each byte of the stream
// beside zlib's 2-byte header and 4-byte check value stands for at most 1032
// bytes of text. zlib's compress reaches a little less: a run of one
// character fits up to 1,032,584 bytes.
constexpr std::size_t MaxCompressibleTextLength = (ZlibBufferSize - 6) * 1032;

// Each byte as "%02X, ": two upper-case digits, a comma and a blank.
std::string HexListing(const unsigned char *data, std::size_t length);

// Compresses text into a 1024-byte buffer at the default level.
// Returns false when compress() does not answer Z_OK (the result does not fit,
// or memory runs out); listing and length are then left alone.
bool CompressToListing(std::string_view text, std::string &listing, std::size_t &length);

using ZlibBuffer = std::array<unsigned char, ZlibBufferSize>;

// Pairs the hex digits of listing into decoded, which must start all zero;
// every other character is skipped and does not end a pair. Only the first
// 2048 digits are stored. Returns the number of digits seen.
std::size_t DecodeHexListing(std::string_view listing, ZlibBuffer &decoded);

enum class UncompressResult {
    Ok,
    Uneven, // odd number of hex digits: nothing was inflated
    Failed, // uncompress() did not answer Z_OK
};

// Reads the hex digits of listing (every other character is skipped), pairs
// them into at most 1024 bytes and inflates those into a 1024-byte buffer.
// Digits past the first 2048 still count for the parity test but are not
// stored. On Ok, text receives the inflated bytes up to the first zero byte;
// otherwise it is left alone, so nothing partial is ever shown.
UncompressResult UncompressListing(std::string_view listing, std::string &text);

} // namespace korvane

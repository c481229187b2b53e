// SPDX-License-Identifier: MIT

#include "base/HexDigit.h"
#include "codec/HexListing.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace korvane {

namespace {

std::string Compressed(const std::string &text)
{
    // compressBound gives zlib's worst-case size for this input length, so compress cannot run out
    // of room here.
    std::vector<unsigned char> out(compressBound(text.size()));
    // Goes in as the room in out and comes back as the number of bytes stored; only that many are
    // returned.
    uLongf length = out.size();
    EXPECT_EQ(compress(out.data(), &length, reinterpret_cast<const Bytef *>(text.data()), text.size()), Z_OK);
    return std::string(reinterpret_cast<const char *>(out.data()), length);
}

std::string Listing(const std::string &bytes)
{
    return HexListing(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

std::string RandomText(std::size_t length)
{
    // The fixed seed repeats the same text on every run. Its 94 possible characters carry about
    // 6.55 bits each, so 2000 of them still need some 1640 bytes when compressed, which keeps the
    // overlong case of the Compress test overlong.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> printable(33, 126);
    std::string text(length, ' ');
    for (char &c : text)
        c = static_cast<char>(printable(random));
    return text;
}

} // namespace

TEST(HexDigitValue, DigitsOfBothCasesAndNothingElse)
{
    const std::string digits = "0123456789ABCDEFabcdef";
    // Runs parallel to digits: entries 10 to 15 belong to 'A' to 'F', entries 16 to 21 to 'a' to
    // 'f'.
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (std::size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(HexDigitValue(digits[i]), values[i]) << digits[i];
    // Covers all 256 values of a char, including the zero byte and the negative values of a signed
    // char.
    for (int c = -128; c < 128; ++c) {
        if (digits.find(static_cast<char>(c)) == std::string::npos) {
            EXPECT_EQ(HexDigitValue(static_cast<char>(c)), -1) << c;
        }
    }
}

TEST(HexListing, FourCharactersPerByte)
{
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00};
    EXPECT_EQ(HexListing(bytes, 3), "0A, FF, 00, ");
    EXPECT_EQ(HexListing(bytes, 0), "");
}

TEST(Compress, GivesTheZlibStreamOrFailsChangingNothing)
{
    struct Case
    {
        const char *name;
        std::string text;
        bool compresses;
        std::string listing; // after the call
        std::size_t length;
    };
    // The length counts bytes of the stream, not characters of the listing: "abcdef" gives 14
    // bytes, listed in 56 characters. A zlib stream ends in the Adler-32 of the text, whose low
    // half here is 1 + 97 + 98 + 99 + 100 + 101 + 102 = 598, or 02 56.
    const Case cases[] = {
        {"default input", "abcdef", true, "78, 9C, 4B, 4C, 4A, 4E, 49, 4D, 03, 00, 08, 1E, 02, 56, ", 14},
        {"empty input", "", true, "78, 9C, 03, 00, 00, 00, 00, 01, ", 8},
        {"result longer than the buffer", RandomText(2000), false, "before", 7},
    };
    for (const Case &c : cases) {
        std::string listing = "before";
        std::size_t length = 7;
        EXPECT_EQ(CompressToListing(c.text, listing, length), c.compresses) << c.name;
        EXPECT_EQ(listing, c.listing) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
    }
}

TEST(DecodeHexListing, DigitsPairAcrossAnySeparator)
{
    // The result counts digits, not bytes, so two decoded bytes give 4.
    for (const char *listing : {"1F A0", "1FA0", "1f, a0, ", "1 F A 0", "1\nF-A\t0"}) {
        ZlibBuffer decoded{};
        EXPECT_EQ(DecodeHexListing(listing, decoded), 4u) << listing;
        EXPECT_EQ(decoded[0], 0x1F) << listing;
        EXPECT_EQ(decoded[1], 0xA0) << listing;
        EXPECT_EQ(decoded[2], 0x00) << listing;
    }
}

TEST(DecodeHexListing, StoresNoMoreThanTheBuffer)
{
    // What lies right behind the buffer stays as it was.
    struct
    {
        ZlibBuffer decoded{};
        unsigned char behind[16]{};
    } memory;
    // 5000 digits would make 2500 bytes; those that find no room are still counted.
    EXPECT_EQ(DecodeHexListing(std::string(5000, 'F'), memory.decoded), 5000u);
    for (unsigned char byte : memory.decoded)
        ASSERT_EQ(byte, 0xFF);
    for (unsigned char byte : memory.behind)
        ASSERT_EQ(byte, 0x00) << "written past the buffer";
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct UncompressCase
{
    const char *name;
    std::string listing;
    UncompressResult result;
    std::string text; // expected text on Ok
};

class Uncompress : public testing::TestWithParam<UncompressCase>
{
};

TEST_P(Uncompress, Listing)
{
    const UncompressCase &c = GetParam();
    std::string text = "previous";
    EXPECT_EQ(UncompressListing(c.listing, text), c.result);
    EXPECT_EQ(text, c.result == UncompressResult::Ok ? c.text : "previous");
}

namespace {

std::string Damaged(std::string bytes, std::size_t index)
{
    // Flipping bits with a nonzero mask guarantees a byte that differs from the old one, whatever
    // that was.
    bytes[index] = static_cast<char>(bytes[index] ^ 0x55);
    return bytes;
}

// Must stay above uncompressCases, which reads it while being built: objects at namespace scope in
// one file are constructed from top to bottom.
const std::string hello = Compressed("Hello, bench");
const std::string exact1024(1024, 'x');
// An odd digit count outranks everything else: with 3001 extra digits even an intact stream is
// Uneven, while 3000 keep the count even and the text readable. "0x1F" has three digits, as 'x' is
// none. No digits at all is an even count and so ends as Failed. Cutting three bytes, or changing
// the last one, leaves the compressed data whole and hurts only the four-byte check value.
const std::vector<UncompressCase> uncompressCases = {
    {"ListingAsWritten", Listing(hello), UncompressResult::Ok, "Hello, bench"},
    {"ZeroByteCutsTheText", Listing(Compressed(std::string("ab\0cd", 5))), UncompressResult::Ok, "ab"},
    {"Exactly1024BytesShownWhole", Listing(Compressed(exact1024)), UncompressResult::Ok, exact1024},
    {"MoreThan1024BytesFails", Listing(Compressed(std::string(1025, 'x'))), UncompressResult::Failed, ""},
    {"TrailingBytesIgnored", Listing(hello) + "DE AD BE EF", UncompressResult::Ok, "Hello, bench"},
    {"DigitsPast2048StillCountButAreNotStored", Listing(hello) + std::string(3000, 'a'), UncompressResult::Ok,
     "Hello, bench"},
    {"OddCountPast2048IsUneven", Listing(hello) + std::string(3001, 'a'), UncompressResult::Uneven, ""},
    {"TruncatedStream", Listing(hello.substr(0, hello.size() - 3)), UncompressResult::Failed, ""},
    {"DamagedCheckValue", Listing(Damaged(hello, hello.size() - 1)), UncompressResult::Failed, ""},
    {"DamagedHeader", Listing(Damaged(hello, 0)), UncompressResult::Failed, ""},
    {"HexPrefixIsAnOddDigitCount", "0x1F", UncompressResult::Uneven, ""},
    {"OddDigitCount", "78 9", UncompressResult::Uneven, ""},
    {"Empty", "", UncompressResult::Failed, ""},
    {"NoDigitsAtAll", "xyz, ;", UncompressResult::Failed, ""},
    {"StreamThatSpinsOtherInflaters", "08 1D 05 07 00 F8 FF 08 1D 04 07 00 F8 FF 00 00 00 00", UncompressResult::Failed,
     ""},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, Uncompress, testing::ValuesIn(uncompressCases),
                         [](const testing::TestParamInfo<UncompressCase> &info) { return info.param.name; });

// The parameterized tests run under the suite name Cases/Uncompress, so this plain test can use
// the name Uncompress without clashing with their fixture.
TEST(Uncompress, ListingReadsBackInEveryAcceptedSpelling)
{
    const std::string listing = Listing(hello);
    std::string lower, bare, blanks;
    for (char c : listing) {
        // std::tolower is defined only for EOF and unsigned char values, hence the inner cast.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c != ',' && c != ' ')
            bare += c;
        if (c != ',')
            blanks += c;
    }
    for (const std::string &spelling : {lower, bare, blanks}) {
        std::string text;
        EXPECT_EQ(UncompressListing(spelling, text), UncompressResult::Ok) << spelling;
        EXPECT_EQ(text, "Hello, bench");
    }
}

} // namespace korvane

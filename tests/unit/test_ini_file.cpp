// SPDX-License-Identifier: MIT

#include "settings/CaselessScan.h"
#include "settings/IniEncoding.h"
#include "settings/IniFile.h"
#include "tests/unit/SystemLines.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace korvane {

using namespace std::string_literals;

// An empty value means that the text must be refused as a whole, not read up to its first bad
// character.
struct IntegerCase
{
    const char *text;
    std::optional<std::int32_t> value;
};

class ParseIniIntegerTest : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(ParseIniIntegerTest, Value)
{
    EXPECT_EQ(ParseIniInteger(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Hexadecimal text stands for a 32-bit pattern, so $FFFFFFFF is -1, and leading zeros do not count
// towards its width; $100000000 needs a 33rd bit and is refused. Negating the pattern 80000000
// gives the same pattern, hence INT32_MIN. Decimal text must fit the signed range instead, so
// 2147483648 fails. One sign may precede the prefix, and a prefix needs at least one digit after
// it. Leading zeros do not mean octal: 00012 is 12.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseIniIntegerTest,
    testing::Values(IntegerCase{"500", 500}, IntegerCase{"+500", 500}, IntegerCase{"00012", 12},
                    IntegerCase{"  42", 42}, IntegerCase{"-7", -7}, IntegerCase{"0x1F4", 500},
                    IntegerCase{"0X1f4", 500}, IntegerCase{"$1F4", 500}, IntegerCase{"x1F4", 500},
                    IntegerCase{"X1F4", 500}, IntegerCase{"-$1F4", -500}, IntegerCase{"$FFFFFFFF", -1},
                    IntegerCase{"$00000000FFFFFFFF", -1}, IntegerCase{"-$80000000", INT32_MIN},
                    IntegerCase{"$100000000", std::nullopt}, IntegerCase{"2147483647", INT32_MAX},
                    IntegerCase{"2147483648", std::nullopt}, IntegerCase{"-2147483648", INT32_MIN},
                    IntegerCase{"-2147483649", std::nullopt}, IntegerCase{"99999999999999999999", std::nullopt},
                    IntegerCase{"500 apples", std::nullopt}, IntegerCase{"1e3", std::nullopt},
                    IntegerCase{"- 5", std::nullopt}, IntegerCase{"+-5", std::nullopt}, IntegerCase{"0x", std::nullopt},
                    IntegerCase{"$", std::nullopt}, IntegerCase{"%101", std::nullopt},
                    IntegerCase{"&H1F", std::nullopt}, IntegerCase{"", std::nullopt}, IntegerCase{"-", std::nullopt},
                    IntegerCase{"true", std::nullopt}, IntegerCase{"0x1G", std::nullopt}));

namespace {

// Collects the places in the order in which they are visited. Characters in lowers are sought in
// both cases, those in exact only as given.
std::vector<std::size_t> Scanned(std::string_view text, std::string_view lowers, std::string_view exact = {},
                                 std::size_t stopAfter = SIZE_MAX)
{
    std::vector<std::size_t> found;
    ScanCaseless(text, lowers, exact, [&](std::size_t at) {
        found.push_back(at);
        // Returning false asks the scan to stop. The place is stored before the comparison, so a
        // stopAfter of 2 leaves exactly two places if the scan obeys.
        return found.size() < stopAfter;
    });
    return found;
}

} // namespace

// Every place of a wanted character, in either case (or, for an exact one,
// as it is), at every offset of the blocks of sixteen and sixty-four bytes
// and of the bytes after the last one; nothing else, though other bytes
// differ from a wanted one in bit 5 alone.
TEST(CaselessScan, FindsEachPlaceInEitherCaseAndNothingElse)
{
    // The first string of each pair is matched in either case, the second as it stands. The sets
    // hold from one to six characters, and '_' has no other case to be found in.
    const std::pair<std::string_view, std::string_view> sets[] = {
        {"m", ""},  {"am", ""},   {"alm", ""}, {"almx", ""}, {"almxy", ""},  {"_", ""},
        {"a_", ""}, {"aml", "["}, {"", "["},   {"m", "[="},  {"aml", "[=;"},
    };
    // Sizes go 0 to 40 one by one, then 47, 54 and so on up to 138. The odd step keeps changing
    // the remainder after the last full block.
    for (const auto &[lowers, exact] : sets)
        for (std::size_t size = 0; size <= 140; size += size < 40 ? 1 : 7)
            for (std::size_t at = 0; at < size; ++at) {
                // '@' and '`' are 'A' and 'a' with bit 5 turned, '{' is '['
                // with it; '\x80' | 0x20 is no letter.
                std::string text(size, '@');
                // Every third byte is replaced, in a pattern that repeats after twelve: '{' at 0,
                // '`' at 3, 0xC1 at 6, '`' at 9. 0xC1 is 'A' with its top bit set, so a comparison
                // that dropped this bit would report it for the sets with an 'a'.
                for (std::size_t i = 0; i < size; i += 3)
                    text[i] = i % 2 ? '`' : i % 4 == 0 ? '{' : '\xC1';
                // An exact character is planted when the set has nothing else, and otherwise at
                // every third place.
                if (lowers.empty() || (!exact.empty() && at % 3 == 0))
                    text[at] = exact[at % exact.size()];
                else
                    text[at] = at % 2 ? char(lowers[0] - (lowers[0] >= 'a' ? 32 : 0)) : lowers[0];
                EXPECT_EQ(Scanned(text, lowers, exact), std::vector<std::size_t>{at})
                    << "'" << lowers << "' and '" << exact << "' at " << at << " of " << size;
            }
    const std::string text = "Max\nalways\n[LOG]\nxMl";
    EXPECT_EQ(Scanned(text, "ml"), (std::vector<std::size_t>{0, 5, 12, 18, 19}));
    EXPECT_EQ(Scanned(text, "ml", "["), (std::vector<std::size_t>{0, 5, 11, 12, 18, 19}));
    EXPECT_EQ(Scanned(text, "ml", "", 2), (std::vector<std::size_t>{0, 5})) << "the scan went on after visit said stop";
    // All hundred bytes match, so further hits wait in the same block when the visitor says stop;
    // none of them may be delivered.
    EXPECT_EQ(Scanned(std::string(100, 'M'), "m", "", 1), std::vector<std::size_t>{0});
    EXPECT_EQ(Scanned(text, ""), std::vector<std::size_t>{});
}

// Each file's bytes, its text as the INI code sees it, and the way back.
TEST(IniEncoding, UnicodeFilesAreTextAndEveryCodeUnitSurvivesTheWayBack)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        IniEncoding encoding;
        std::string text;
    };
    // The s suffix keeps the zero bytes, at which a plain literal would end. In the big-endian
    // case the pair D83D DE00 is 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, four bytes in UTF-8. A
    // lone surrogate gets the three-byte form instead of a replacement, so it can be turned back.
    // A UTF-16 mark leaves the text and is known by the encoding, whereas a UTF-8 mark stays in
    // the text.
    const Case cases[] = {
        {"utf-8 without a mark", "[s]\nk=\xC3\xA9\n", IniEncoding::Bytes, "[s]\nk=\xC3\xA9\n"},
        {"utf-8 with its mark", "\xEF\xBB\xBF[s]\r\n", IniEncoding::Bytes, "\xEF\xBB\xBF[s]\r\n"},
        {"8-bit, no UTF-8", "k=\xE9\xFF\n", IniEncoding::Bytes, "k=\xE9\xFF\n"},
        {"utf-16 LE", "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\xE9\0\x1A\x04\r\0\n\0"s, IniEncoding::Utf16Le,
         "[s]\r\nk=\xC3\xA9\xD0\x9A\r\n"},
        {"utf-16 BE", "\xFE\xFF\0[\0s\0]\0\n\xD8\x3D\xDE\x00"s, IniEncoding::Utf16Be, "[s]\n\xF0\x9F\x98\x80"},
        {"lone surrogates", "\xFF\xFE\x00\xD8k\0\x00\xDC"s, IniEncoding::Utf16Le, "\xED\xA0\x80k\xED\xB0\x80"},
        {"an odd last byte", "\xFF\xFEk\0="s, IniEncoding::Utf16Le, "k"},
        {"the mark alone", "\xFF\xFE", IniEncoding::Utf16Le, ""},
    };
    for (const Case &c : cases) {
        const IniText decoded = DecodeIniText(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        EXPECT_EQ(decoded.text, c.text) << c.name;
        // The odd last byte is absent from the text and still has to come back, so the decoded
        // value must carry it separately.
        EXPECT_EQ(EncodeIniText(decoded), c.bytes) << c.name;
    }
    // A key written as UTF-8 into UTF-16 text goes back as UTF-16; bytes that
    // are no UTF-8 cannot, and stand as U+FFFD.
    EXPECT_EQ(EncodeIniText({IniEncoding::Utf16Be, "A\xC3\xA9\xFF", ""}), "\xFE\xFF\0A\0\xE9\xFF\xFD"s);
}

TEST(IniFileRead, BooleansAreIntegers)
{
    // Any integer but zero is true, and a value that is no integer yields the caller's default.
    // Word is read with false and Yes with true, so understanding either word as its opposite of
    // the default would show.
    const IniFile ini("[s]\nTwo=2\nMinus=-1\nZero=0\nWord=true\nYes=yes\nEmpty=\n");
    EXPECT_TRUE(ini.ReadBool("s", "Two", false));
    EXPECT_TRUE(ini.ReadBool("s", "Minus", false));
    EXPECT_FALSE(ini.ReadBool("s", "Zero", true));
    EXPECT_FALSE(ini.ReadBool("s", "Word", false));
    EXPECT_TRUE(ini.ReadBool("s", "Yes", true));
    EXPECT_FALSE(ini.ReadBool("s", "Empty", false));
    EXPECT_TRUE(ini.ReadBool("s", "Missing", true));
}

TEST(IniFileRead, NamesValuesAndSections)
{
    // Holds several candidates for the same key on purpose: AppWidth appears in a comment, then as
    // 400, then as 500, and the section name comes back later in another case. The first real line
    // of the first matching section must win.
    const IniFile ini("top=outside\n"
                      "[ FrmMain ]\n"
                      "; AppWidth=1\n"
                      "no key here\n"
                      "  appwidth \t=  400  \n"
                      "AppWidth=500\n"
                      "Quoted=\"  a b  \"\n"
                      "Blanks=   after the sign\n"
                      "Single='x'\n"
                      "Mixed=\"x'\n"
                      "[Other]\n"
                      "AppHeight=1\n"
                      "[frmmain]\n"
                      "AppHeight=2\n");
    EXPECT_EQ(ini.ReadString("frmMain", "AppWidth"), "400");
    EXPECT_EQ(ini.ReadString("FRMMAIN", "Quoted"), "  a b  ") << "blanks inside quotes stay";
    EXPECT_EQ(ini.ReadString("frmMain", "Blanks"), "after the sign") << "blanks after '=' go";
    EXPECT_EQ(ini.ReadString("frmMain", "Single"), "x");
    // Quotes are taken off only as a pair of the same kind.
    EXPECT_EQ(ini.ReadString("frmMain", "Mixed"), "\"x'");
    // Only the first section of a name counts.
    EXPECT_EQ(ini.ReadString("frmMain", "AppHeight"), std::nullopt);
    EXPECT_EQ(ini.ReadString("Other", "AppHeight"), "1");
    EXPECT_EQ(ini.ReadString("Missing", "AppHeight"), std::nullopt);
    // A key ahead of the first header belongs to no section and cannot be reached through one.
    EXPECT_EQ(ini.ReadString("frmMain", "top"), std::nullopt);
}

TEST(IniFileRead, ByteOrderMarkIsNoPartOfTheFirstHeader)
{
    // The CR of each line end must not reach the value, or "400\r" would be no integer.
    const IniFile ini("\xEF\xBB\xBF[frmMain]\r\nAppWidth=400\r\n[Logging]\r\nLogToFile=1\r\n");
    EXPECT_EQ(ini.ReadInteger("frmMain", "AppWidth", 0), 400);
    EXPECT_TRUE(ini.ReadBool("Logging", "LogToFile", false));
    // Only at the very start is it a byte-order mark.
    EXPECT_EQ(IniFile("\n\xEF\xBB\xBF[s]\nk=1\n").ReadString("s", "k"), std::nullopt);
}

TEST(IniFileRead, LongValuesAreCut)
{
    const IniFile ini("[s]\nk=" + std::string(3000, '7') + "\n");
    EXPECT_EQ(ini.ReadString("s", "k")->size(), 2047u);
    // The 2047 sevens that remain are far beyond 32 bits, so the default is returned.
    EXPECT_EQ(ini.ReadInteger("s", "k", 5), 5);
}

struct WriteCase
{
    const char *name;
    std::string before;
    std::string section, key, value;
    std::string after;
};

// Each row of the table runs through both tests below, once written alone and once among other
// keys.
class IniFileWrite : public testing::TestWithParam<WriteCase>
{
};

TEST_P(IniFileWrite, ChangesOnlyItsLine)
{
    const WriteCase &c = GetParam();
    IniFile ini(c.before);
    ini.WriteString(c.section, c.key, c.value);
    // A file without a line yet gets the system's line ends.
    const bool unended = c.before.find('\n') == std::string::npos;
    EXPECT_EQ(ini.Content(), unended ? SystemLines(c.after) : c.after);
    // Reads from the object just changed, so a stale view of the old content would show here.
    EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
}

TEST_P(IniFileWrite, SeveralKeysInOneWalkGiveWhatOneByOneGives)
{
    // The record's eight keys in two sections, as the settings write them,
    // and this case's key written again in between.
    const WriteCase &c = GetParam();
    // The case's own key is written twice with other entries in between, so the later value
    // "again" must win. For rows that use AppWidth it is even the third write, after "1" and the
    // row's value. "logging" in lower case must find the section that "Logging" named.
    std::vector<IniFile::Entry> entries;
    for (const char *key : {"AppWidth", "AppHeight", "AppPositionX", "AppPositionY", "Maximized", "AlwaysOnTop"})
        entries.push_back({"frmMain", key, "1"});
    entries.push_back({c.section, c.key, c.value});
    entries.push_back({"Logging", "LogToFile", "0"});
    entries.push_back({"logging", "MaxUiLogLines", "1000"});
    entries.push_back({c.section, c.key, "again"});
    // Both start from the same content; the one filled key by key serves as the reference for the
    // single walk.
    IniFile oneByOne(c.before), inOneWalk(c.before);
    for (const IniFile::Entry &entry : entries)
        oneByOne.WriteString(entry.section, entry.key, entry.value);
    inOneWalk.WriteStrings(entries);
    EXPECT_EQ(inOneWalk.Content(), oneByOne.Content());
}

// Keys added at the end of a hand-edited file that lacks its last line end
// go in after one line end, together and in order, as one key at a time would.
TEST(IniFileWrite, KeysAddedAfterAnUnendedLastLineGoInTogether)
{
    struct Case
    {
        std::string before;
        std::vector<IniFile::Entry> entries;
        std::string after;
    };
    // New keys follow the last key of their own section in the order of the entries, even when the
    // entries alternate between sections, as in the third case. In the fourth, replacing k keeps
    // its CR, and the header added next completes it to CR LF, while the added lines end in LF
    // like the first one. In the last case the only line end is that completed CR LF, and both new
    // lines take it over.
    const Case cases[] = {
        {"[frmMain]\nA=1", {{"frmMain", "B", "2"}, {"frmMain", "C", "3"}}, "[frmMain]\nA=1\nB=2\nC=3\n"},
        {"[frmMain]\r\nA=1",
         {{"Logging", "X", "1"}, {"Logging", "Y", "2"}},
         "[frmMain]\r\nA=1\r\n[Logging]\r\nX=1\r\nY=2\r\n"},
        {"[frmMain]\nA=1\n[Logging]\nZ=0",
         {{"frmMain", "B", "2"}, {"Logging", "X", "1"}, {"frmMain", "C", "3"}, {"Logging", "Y", "2"}},
         "[frmMain]\nA=1\nB=2\nC=3\n[Logging]\nZ=0\nX=1\nY=2\n"},
        // A closing CR is the start of the line end that a line feed completes.
        {"[s]\nk=1\r", {{"s", "k", "2"}, {"t", "x", "1"}}, "[s]\nk=2\r\n[t]\nx=1\n"},
        {"[s]\r", {{"s", "x", "1"}, {"s", "y", "2"}}, "[s]\r\nx=1\r\ny=2\r\n"},
    };
    for (const Case &c : cases) {
        IniFile ini(c.before), oneByOne(c.before);
        ini.WriteStrings(c.entries);
        EXPECT_EQ(ini.Content(), c.after) << c.before;
        for (const IniFile::Entry &entry : c.entries)
            oneByOne.WriteString(entry.section, entry.key, entry.value);
        // Comparing both ways with the literal text shows that they are right, not merely that
        // they agree.
        EXPECT_EQ(oneByOne.Content(), c.after) << c.before;
    }
}

// Replacing rewrites the whole line with the caller's spelling, so "  appwidth = 9 " loses its
// indent and blanks, but the line keeps its own line end. A new key goes right after the section's
// last key, ahead of blank lines and comments, or directly under the header if there is none. In
// OnlyFirstSectionOfAName the old k under [S] stays untouched, because reading looks only at the
// first section and would not see a change there. The binary row needs the s suffix on both texts
// to keep its zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileWrite,
    testing::Values(
        WriteCase{"NewFile", "", "frmMain", "AppWidth", "350", "[frmMain]\nAppWidth=350\n"},
        WriteCase{"ReplaceInPlace", "; mine\n[frmMain]\nA=1\n  appwidth = 9 \nB=2\n", "frmMain", "AppWidth", "350",
                  "; mine\n[frmMain]\nA=1\nAppWidth=350\nB=2\n"},
        WriteCase{"AddBeforeNextSection", "[frmMain]\nA=1\n\n[Logging]\nLogToFile=1\n", "frmMain", "AppWidth", "350",
                  "[frmMain]\nA=1\nAppWidth=350\n\n[Logging]\nLogToFile=1\n"},
        WriteCase{"AddToSectionWithoutKeys", "[frmMain]\n; none yet\n[x]\n", "frmMain", "K", "v",
                  "[frmMain]\nK=v\n; none yet\n[x]\n"},
        WriteCase{"AddAfterTheLastKeyNotAfterACommentThatLooksLikeOne",
                  "[frmMain]\nAppWidth=1\n; AppHeight=1\n\n[Logging]\n", "frmMain", "AppHeight", "2",
                  "[frmMain]\nAppWidth=1\nAppHeight=2\n; AppHeight=1\n\n[Logging]\n"},
        WriteCase{"NewSectionAtEnd", "[frmMain]\nA=1\n", "Logging", "LogToFile", "0",
                  "[frmMain]\nA=1\n[Logging]\nLogToFile=0\n"},
        WriteCase{"LastLineWithoutLineEnd", "[frmMain]\nA=1", "frmMain", "B", "2", "[frmMain]\nA=1\nB=2\n"},
        WriteCase{"LastLineEndsInACarriageReturnAlone", "[s]\nx=1\nk=1\r", "s", "k", "2", "[s]\nx=1\nk=2\r"},
        WriteCase{"CrLfFileStaysCrLf", "[frmMain]\r\nA=1\r\n", "Logging", "K", "v",
                  "[frmMain]\r\nA=1\r\n[Logging]\r\nK=v\r\n"},
        WriteCase{"ReplaceKeepsCrLf", "[s]\r\nk=1\r\nz=2\n", "s", "k", "3", "[s]\r\nk=3\r\nz=2\n"},
        WriteCase{"OnlyFirstSectionOfAName", "[s]\na=1\n[t]\n[S]\nk=old\n", "s", "k", "new",
                  "[s]\na=1\nk=new\n[t]\n[S]\nk=old\n"},
        WriteCase{"ByteOrderMarkKeptBeforeTheFirstSection", "\xEF\xBB\xBF[frmMain]\r\nA=1\r\n", "frmMain", "B", "2",
                  "\xEF\xBB\xBF[frmMain]\r\nA=1\r\nB=2\r\n"},
        WriteCase{"ByteOrderMarkAloneStaysFirst", "\xEF\xBB\xBF", "frmMain", "A", "1", "\xEF\xBB\xBF[frmMain]\nA=1\n"},
        WriteCase{"BinaryBytesKept", "\x01\xFF\0junk\n[s]\nk=1\n"s, "s", "k", "2", "\x01\xFF\0junk\n[s]\nk=2\n"s}),
    [](const testing::TestParamInfo<WriteCase> &info) { return info.param.name; });

} // namespace korvane

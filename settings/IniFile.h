// SPDX-License-Identifier: MIT

#pragma once

// An INI file held in memory as its bytes, the way the program's settings
// file is read and written. Section and key names match without regard to
// case. Writing a key changes only that key's line, or adds one line (and a
// header for a new section); every other byte of the file stays as it was.
// A leading UTF-8 byte-order mark belongs to no line and is kept. A file in
// UTF-16 is held as UTF-8 and saved back in UTF-16 (settings/IniEncoding.h).

#include "files/FilePath.h"
#include "settings/IniEncoding.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvane {

class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(std::string content);
    // The text of a file stored as stored says, which it is saved back as.
    explicit IniFile(IniText stored);

    // The value of key in the first section of that name: trimmed of blanks
    // and tabs, one pair of outer quotes removed, at most 2047 characters.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // Replaces the first line of key in the first section of that name, or
    // adds it after the section's last key, or adds the section at the end.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    struct Entry
    {
        std::string_view section;
        std::string_view key;
        std::string value;
    };
    // Writes each entry as WriteString would, one after the other, with one
    // walk over the text for the sections and one change of it at the end:
    // the changes are planned on the text as it is, then made.
    void WriteStrings(const std::vector<Entry> &entries);

    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    const std::string &Content() const { return content; }
    // How the file stores its text, and its bytes so.
    IniEncoding Encoding() const { return encoding; }
    std::string Stored() const { return EncodeIniText({encoding, content, tail}); }

private:
    // One line: its text [begin, textEnd) without the line end, which runs
    // to end ("\n", "\r\n", or nothing for a last line without one).
    struct Line
    {
        std::size_t begin;
        std::size_t textEnd;
        std::size_t end;
    };

    Line LineAt(std::size_t begin) const;
    std::string_view Text(const Line &line) const;
    // The header line of the first section called name.
    std::optional<Line> FindSection(std::string_view name) const;
    // The first line of key in the section whose lines start at from.
    std::optional<Line> FindKey(std::size_t from, std::string_view key) const;
    // Where a new key line goes in the section [from, sectionEnd): after its
    // last key line, or at its start.
    std::size_t AfterLastKey(std::size_t from, std::size_t sectionEnd) const;
    // The first line of each of keys in the same section, in one jump
    // through it for each first character they share.
    std::vector<std::optional<Line>> FindKeys(std::size_t from, std::size_t sectionEnd,
                                              const std::vector<std::string_view> &keys) const;
    // A section as the text holds it: its header line and where its lines end.
    struct Span
    {
        Line header;
        std::size_t end;
    };
    // The text's sections, and for each of names the first section of that
    // name (or None) and there the first line of each of its keys: found in
    // one pass over the text.
    struct Survey
    {
        static constexpr std::size_t None = std::size_t(-1);
        std::vector<Span> sections;
        std::vector<std::size_t> sectionOf;                    // for each name
        std::vector<std::vector<std::optional<Line>>> matches; // for each name, each key
    };
    Survey SurveyText(const std::vector<std::string_view> &names,
                      const std::vector<std::vector<std::string_view>> &keysOf) const;
    // One change of the text that writes make: the text of a key's line
    // replaced (removed bytes of it), or lines put in at a place.
    struct Change
    {
        std::size_t at;
        std::size_t removed;
        std::string section; // the section and key written
        std::string key;
        std::string inserted;
    };
    // What writing entries changes, decided on the text as it is.
    std::vector<Change> PlanWrites(const std::vector<Entry> &entries) const;
    // The sections that entries write, each with its keys, in the order of
    // their first writes (names as the first write spells them).
    struct Written
    {
        std::vector<std::string_view> names;
        std::vector<std::vector<std::string_view>> keysOf; // for each name
        // The index of a name or of a key of names[n]; the size when none.
        std::size_t NameOf(std::string_view section) const;
        std::size_t KeyOf(std::size_t n, std::string_view key) const;
    };
    static Written WrittenNames(const std::vector<Entry> &entries);
    // Sections that the text lacks, with their keys, go in at its end.
    void PlanNewSections(const std::vector<Entry> &entries, std::vector<Change> &changes) const;
    // The unended last line's end, when lines go in after it.
    void PlanLastLineEnd(std::vector<Change> &changes) const;
    // Makes the changes; several lines put in at one place go in the order
    // of the changes.
    void ApplyChanges(std::vector<Change> changes);
    // The start of the line that the character at opens, with nothing but
    // blanks before it since from (a line's start); nothing when something
    // else stands before it.
    std::optional<std::size_t> LineOpenedAt(std::size_t at, std::size_t from) const;
    // Start of the first header line at or after from; the size when none.
    std::size_t NextHeader(std::size_t from) const;
    std::string_view LineEnd() const;

    std::string content;
    std::size_t bodyStart = 0; // past the byte-order mark
    IniEncoding encoding = IniEncoding::Bytes;
    std::string tail; // what the encoding keeps after the text
};

// An integer as the settings file holds it: optional blanks and sign, then
// decimal digits that fit 32 signed bits, or "$", "x", "X", "0x" or "0X" and
// at most eight significant hex digits taken as a 32-bit pattern. Nothing may
// follow. Anything else gives no value.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

// Files larger than this are not taken for settings files: 16 MiB of the
// user's own text, and room for the keys that the program writes into it.
constexpr std::size_t MaxIniUserText = 16 * 1024 * 1024;
constexpr std::size_t MaxIniFileSize = MaxIniUserText + 1024;

// Reads the file at path (see ReadRegularFile), in UTF-16 where it starts with
// that byte-order mark. A missing file gives an empty IniFile; an empty path,
// a file that cannot be read, anything but a regular file or a file above
// MaxIniFileSize gives nothing. error, when given, says
// what the read met.
std::optional<IniFile> LoadIniFile(const FilePath &path, std::error_code *error = nullptr);

// Saves ini's content as the file at path (see SaveFile), in the encoding it
// was read in; content that LoadIniFile would refuse is not written.
std::error_code SaveIniFile(const FilePath &path, const IniFile &ini);

} // namespace korvane

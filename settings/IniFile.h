#pragma once

// An INI file held in memory as its lines, the way the program's settings
// file is read and written. Section and key names match without regard to
// case. Writing a key changes only that key's line, or adds one line (and a
// header for a new section); every other byte of the file stays as it was.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(std::string_view content);

    // The value of key in the first section of that name: trimmed of blanks
    // and tabs, one pair of outer quotes removed, at most 2047 characters.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // Replaces the first line of key in the first section of that name, or
    // adds it after the section's last key, or adds the section at the end.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    std::string Content() const;

private:
    struct Line
    {
        std::string text; // without its line end
        std::string end;  // "\n", "\r\n", or empty for a last line without one
    };

    // Index of the header line of the first section called name.
    std::optional<std::size_t> FindSection(std::string_view name) const;
    std::string LineEnd() const;

    std::vector<Line> lines;
};

// An integer as the settings file holds it: optional blanks and sign, then
// decimal digits that fit 32 signed bits, or "$", "x", "X", "0x" or "0X" and
// at most eight significant hex digits taken as a 32-bit pattern. Nothing may
// follow. Anything else gives no value.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

// Files larger than this are not taken for settings files.
constexpr qint64 MaxIniFileSize = 16 * 1024 * 1024;

// Reads the file at path. A missing file gives an empty IniFile; a file that
// cannot be read, a directory or a file above MaxIniFileSize gives nothing.
std::optional<IniFile> LoadIniFile(const QString &path);

// Replaces the file at path with ini's content through a temporary file in
// the same folder, so that it ends either as it was or wholly new, keeping its
// permissions. A file that nobody may write is left alone. Returns success.
bool SaveIniFile(const QString &path, const IniFile &ini);

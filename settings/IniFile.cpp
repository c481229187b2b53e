#include "IniFile.h"

#include "HexDigit.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

constexpr std::size_t MaxValueLength = 2047;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The section name of a header line ("[name]"), or nothing for other lines.
std::optional<std::string_view> HeaderName(std::string_view line)
{
    line = Trimmed(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trimmed(line.substr(1, close - 1));
}

// The key of a key line ("key=value"), or nothing for comments and other lines.
std::optional<std::string_view> KeyName(std::string_view line)
{
    const std::string_view trimmed = Trimmed(line);
    if (!trimmed.empty() && trimmed.front() == ';')
        return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return Trimmed(line.substr(0, equals));
}

} // namespace

IniFile::IniFile(std::string_view content)
{
    while (!content.empty()) {
        const auto newline = content.find('\n');
        Line line;
        if (newline == std::string_view::npos) {
            line.text = std::string(content);
            content = {};
        } else {
            line.text = std::string(content.substr(0, newline));
            line.end = "\n";
            content.remove_prefix(newline + 1);
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = "\r\n";
            }
        }
        lines.push_back(std::move(line));
    }
}

std::string IniFile::Content() const
{
    std::string content;
    for (const Line &line : lines)
        content += line.text + line.end;
    return content;
}

std::optional<std::size_t> IniFile::FindSection(std::string_view name) const
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto header = HeaderName(lines[i].text);
        if (header && SameName(*header, name))
            return i;
    }
    return std::nullopt;
}

std::string IniFile::LineEnd() const
{
    for (const Line &line : lines)
        if (!line.end.empty())
            return line.end;
    return "\n";
}

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const
{
    const auto header = FindSection(section);
    if (!header)
        return std::nullopt;
    for (std::size_t i = *header + 1; i < lines.size() && !HeaderName(lines[i].text); ++i) {
        const auto name = KeyName(lines[i].text);
        if (!name || !SameName(*name, key))
            continue;
        const std::string &text = lines[i].text;
        std::string_view value = Trimmed(std::string_view(text).substr(text.find('=') + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value.substr(0, MaxValueLength));
    }
    return std::nullopt;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string keyLine = std::string(key) + '=' + std::string(value);
    const std::string end = LineEnd();
    auto insertAt = [this, &end](std::size_t index, std::string text) {
        if (index > 0 && lines[index - 1].end.empty())
            lines[index - 1].end = end;
        lines.insert(lines.begin() + std::ptrdiff_t(index), Line{std::move(text), end});
    };

    const auto header = FindSection(section);
    if (!header) {
        insertAt(lines.size(), '[' + std::string(section) + ']');
        insertAt(lines.size(), std::move(keyLine));
        return;
    }
    std::size_t after = *header + 1;
    for (std::size_t i = *header + 1; i < lines.size() && !HeaderName(lines[i].text); ++i) {
        const auto name = KeyName(lines[i].text);
        if (!name)
            continue;
        if (SameName(*name, key)) {
            lines[i].text = std::move(keyLine);
            return;
        }
        after = i + 1;
    }
    insertAt(after, std::move(keyLine));
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const
{
    const auto text = ReadString(section, key);
    if (!text)
        return fallback;
    return ParseIniInteger(*text).value_or(fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

std::optional<std::int32_t> ParseIniInteger(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    bool hex = false;
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        hex = true;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;

    if (hex) {
        std::uint32_t pattern = 0;
        int significant = 0;
        for (char c : text) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return std::nullopt;
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            pattern = (pattern << 4) | std::uint32_t(digit);
        }
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }

    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > std::int64_t(1) << 31)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<IniFile> LoadIniFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return IniFile();
    if (QFileInfo(path).isDir() || file.size() > MaxIniFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.read(MaxIniFileSize + 1);
    if (content.size() > MaxIniFileSize || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return IniFile(std::string_view(content.constData(), std::size_t(content.size())));
}

bool SaveIniFile(const QString &path, const IniFile &ini)
{
    // The replacement below would go through a read-only file's protection,
    // and root may write any file: a file without write permission for anyone
    // is read-only by intent.
    struct stat existing;
    const QByteArray nativePath = QFile::encodeName(path);
    if (stat(nativePath.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode) || (existing.st_mode & 0222) == 0 || !QFileInfo(path).isWritable())
            return false;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string content = ini.Content();
    if (file.write(content.data(), qint64(content.size())) != qint64(content.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

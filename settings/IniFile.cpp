// SPDX-License-Identifier: MIT

#include "settings/IniFile.h"

#include "base/HexDigit.h"
#include "settings/CaselessScan.h"
#include "files/FileSystem.h"

#include <algorithm>
#include <climits>

namespace korvane {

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

char LowerCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerCase(a[i]) != LowerCase(b[i]))
            return false;
    return true;
}

// The section name of a header line ("[name]"), or nothing for other lines.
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

// Adds to firsts (in lower case, each once) the first character of each of
// keys, '=' for an empty one: what a search for the keys' lines looks for.
void AddFirstCharacters(const std::vector<std::string_view> &keys, std::string &firsts)
{
    for (const std::string_view key : keys)
        if (const char lower = LowerCase(key.empty() ? '=' : key.front()); firsts.find(lower) == std::string::npos)
            firsts += lower;
}

} // namespace

IniFile::IniFile(std::string text) : content(std::move(text))
{
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bodyStart = 3;
}

IniFile::IniFile(IniText stored) : IniFile(std::move(stored.text))
{
    encoding = stored.encoding;
    tail = std::move(stored.tail);
}

IniFile::Line IniFile::LineAt(std::size_t begin) const
{
    const auto newline = content.find('\n', begin);
    // An unended last line's closing CR is the start of its line end: it
    // stays as the line's text changes, and a line feed completes it.
    if (newline == std::string::npos)
        return {begin, content.size() > begin && content.back() == '\r' ? content.size() - 1 : content.size(),
                content.size()};
    const bool crlf = newline > begin && content[newline - 1] == '\r';
    return {begin, crlf ? newline - 1 : newline, newline + 1};
}

std::string_view IniFile::Text(const Line &line) const
{
    return std::string_view(content).substr(line.begin, line.textEnd - line.begin);
}

std::optional<std::size_t> IniFile::LineOpenedAt(std::size_t at, std::size_t from) const
{
    std::size_t begin = at;
    while (begin > from && IsBlank(content[begin - 1]))
        --begin;
    if (begin != from && content[begin - 1] != '\n')
        return std::nullopt;
    return begin;
}

std::size_t IniFile::NextHeader(std::size_t from) const
{
    // Only a '[' with nothing but blanks before it on its line can open a
    // header, so the search jumps from one '[' to the next.
    for (auto open = content.find('[', from); open != std::string::npos; open = content.find('[', open + 1)) {
        if (const auto begin = LineOpenedAt(open, from); begin && HeaderName(Text(LineAt(*begin))))
            return *begin;
    }
    return content.size();
}

std::optional<IniFile::Line> IniFile::FindSection(std::string_view name) const
{
    for (std::size_t at = NextHeader(bodyStart); at < content.size();) {
        const Line line = LineAt(at);
        if (SameName(*HeaderName(Text(line)), name))
            return line;
        at = NextHeader(line.end);
    }
    return std::nullopt;
}

std::string_view IniFile::LineEnd() const
{
    const auto newline = content.find('\n', bodyStart);
    // A text whose one line end so far is a CR at its end takes CR LF.
    if (newline == std::string::npos)
        return content.size() > bodyStart && content.back() == '\r' ? "\r\n" : SystemLineEnd();
    return newline > bodyStart && content[newline - 1] == '\r' ? "\r\n" : "\n";
}

std::optional<IniFile::Line> IniFile::FindKey(std::size_t from, std::string_view key) const
{
    return FindKeys(from, NextHeader(from), {key}).front();
}

std::size_t IniFile::AfterLastKey(std::size_t from, std::size_t sectionEnd) const
{
    // Found from the section's end backwards.
    const char *data = content.data();
    for (std::size_t end = sectionEnd; end > from;) {
        std::size_t begin = end - 1;
        while (begin > from && data[begin - 1] != '\n')
            --begin;
        const Line line = LineAt(begin);
        if (KeyName(Text(line)))
            return line.end;
        end = begin;
    }
    return from;
}

std::vector<std::optional<IniFile::Line>> IniFile::FindKeys(std::size_t from, std::size_t sectionEnd,
                                                            const std::vector<std::string_view> &keys) const
{
    // A settings file may be large, so the section is not walked line by
    // line: the search jumps between the places where one of the keys'
    // first characters (in either case) opens a line.
    std::vector<std::optional<Line>> found(keys.size());
    std::size_t missing = keys.size();
    std::string firsts;
    AddFirstCharacters(keys, firsts);
    // A candidate: the key's first character at, in either case.
    ScanCaseless(std::string_view(content).substr(from, sectionEnd - from), firsts, [&](std::size_t offset) {
        const auto begin = LineOpenedAt(from + offset, from);
        if (!begin)
            return true;
        const Line line = LineAt(*begin);
        if (const auto name = KeyName(Text(line)))
            for (std::size_t k = 0; k < keys.size(); ++k)
                if (!found[k] && SameName(*name, keys[k])) {
                    found[k] = line;
                    --missing;
                }
        return missing > 0;
    });
    return found;
}

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const
{
    const auto header = FindSection(section);
    if (!header)
        return std::nullopt;
    const auto line = FindKey(header->end, key);
    if (!line)
        return std::nullopt;
    const std::string_view text = Text(*line);
    std::string_view value = Trimmed(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, MaxValueLength));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    WriteStrings({{section, key, std::string(value)}});
}

void IniFile::WriteStrings(const std::vector<Entry> &entries)
{
    ApplyChanges(PlanWrites(entries));
}

IniFile::Survey IniFile::SurveyText(const std::vector<std::string_view> &names,
                                    const std::vector<std::vector<std::string_view>> &keysOf) const
{
    Survey survey;
    survey.sectionOf.assign(names.size(), Survey::None);
    for (const auto &keys : keysOf)
        survey.matches.emplace_back(keys.size());
    std::string firsts;
    for (const auto &keys : keysOf)
        AddFirstCharacters(keys, firsts);

    // Only a '[' or a key's first character with nothing but blanks before
    // it on its line can open a header or a key's line: one pass jumps
    // between those places, for the sections and the keys together.
    std::size_t current = Survey::None; // the written name whose section is walked
    const auto endSection = [&](std::size_t at) {
        if (!survey.sections.empty() && survey.sections.back().end == Survey::None)
            survey.sections.back().end = at;
    };
    ScanCaseless(std::string_view(content).substr(bodyStart), firsts, "[", [&](std::size_t offset) {
        const std::size_t at = bodyStart + offset;
        const auto begin = LineOpenedAt(at, bodyStart);
        if (!begin)
            return true;
        const Line line = LineAt(*begin);
        if (content[at] == '[') {
            if (const auto name = HeaderName(Text(line))) {
                endSection(*begin);
                survey.sections.push_back({line, Survey::None});
                // Only the first section of a name is written to.
                const auto n =
                    std::size_t(std::find_if(names.begin(), names.end(),
                                             [&](std::string_view written) { return SameName(*name, written); })
                                - names.begin());
                current = n < names.size() && survey.sectionOf[n] == Survey::None ? n : Survey::None;
                if (current != Survey::None)
                    survey.sectionOf[current] = survey.sections.size() - 1;
                return true;
            }
        }
        if (current != Survey::None)
            if (const auto key = KeyName(Text(line)))
                for (std::size_t k = 0; k < keysOf[current].size(); ++k)
                    if (!survey.matches[current][k] && SameName(*key, keysOf[current][k]))
                        survey.matches[current][k] = line;
        return true;
    });
    endSection(content.size());
    return survey;
}

std::vector<IniFile::Change> IniFile::PlanWrites(const std::vector<Entry> &entries) const
{
    const Written written = WrittenNames(entries);
    const Survey survey = SurveyText(written.names, written.keysOf);
    std::vector<std::size_t> afterLastKey(written.names.size());
    for (std::size_t n = 0; n < written.names.size(); ++n)
        if (const std::size_t s = survey.sectionOf[n]; s != Survey::None)
            afterLastKey[n] = AfterLastKey(survey.sections[s].header.end, survey.sections[s].end);

    // A key's line replaced, or a new line after the section's last key; a
    // key written twice keeps its first place. Sections that are not there
    // go at the end.
    const std::string end(LineEnd());
    std::vector<Change> changes;
    std::vector<Entry> toNewSections;
    for (const Entry &entry : entries) {
        const std::string keyLine = std::string(entry.key) + '=' + entry.value;
        const std::size_t n = written.NameOf(entry.section);
        if (survey.sectionOf[n] == Survey::None) {
            toNewSections.push_back(entry);
            continue;
        }
        const auto before = std::find_if(changes.begin(), changes.end(), [&](const Change &c) {
            return SameName(c.section, entry.section) && SameName(c.key, entry.key);
        });
        if (before != changes.end()) {
            before->inserted = before->removed ? keyLine : keyLine + end;
            continue;
        }
        if (const std::optional<Line> &match = survey.matches[n][written.KeyOf(n, entry.key)])
            changes.push_back({match->begin, match->textEnd - match->begin, std::string(entry.section),
                               std::string(entry.key), keyLine});
        else
            changes.push_back({afterLastKey[n], 0, std::string(entry.section), std::string(entry.key), keyLine + end});
    }
    PlanNewSections(toNewSections, changes);
    PlanLastLineEnd(changes);
    return changes;
}

IniFile::Written IniFile::WrittenNames(const std::vector<Entry> &entries)
{
    Written written;
    for (const Entry &entry : entries) {
        const std::size_t n = written.NameOf(entry.section);
        if (n == written.names.size()) {
            written.names.push_back(entry.section);
            written.keysOf.emplace_back();
        }
        if (written.KeyOf(n, entry.key) == written.keysOf[n].size())
            written.keysOf[n].push_back(entry.key);
    }
    return written;
}

std::size_t IniFile::Written::NameOf(std::string_view section) const
{
    return std::size_t(
        std::find_if(names.begin(), names.end(), [&](std::string_view name) { return SameName(name, section); })
        - names.begin());
}

std::size_t IniFile::Written::KeyOf(std::size_t n, std::string_view key) const
{
    const std::vector<std::string_view> &keys = keysOf[n];
    return std::size_t(std::find_if(keys.begin(), keys.end(), [&](std::string_view k) { return SameName(k, key); })
                       - keys.begin());
}

void IniFile::PlanNewSections(const std::vector<Entry> &entries, std::vector<Change> &changes) const
{
    // Each section with its keys in the order of their first writes; a key
    // written twice takes its last value.
    const std::string end(LineEnd());
    const Written written = WrittenNames(entries);
    std::vector<std::vector<std::string>> lines(written.names.size());
    for (std::size_t n = 0; n < written.names.size(); ++n)
        lines[n].resize(written.keysOf[n].size());
    for (const Entry &entry : entries) {
        const std::size_t n = written.NameOf(entry.section);
        lines[n][written.KeyOf(n, entry.key)] = std::string(entry.key) + '=' + entry.value + end;
    }
    for (std::size_t n = 0; n < written.names.size(); ++n) {
        std::string section = '[' + std::string(written.names[n]) + ']' + end;
        for (const std::string &line : lines[n])
            section += line;
        changes.push_back({content.size(), 0, std::string(written.names[n]), std::string(), section});
    }
}

void IniFile::PlanLastLineEnd(std::vector<Change> &changes) const
{
    // Lines that go in after an unended last line go in whole: the line
    // receives its line end first (a line feed after its closing CR).
    const bool unended = content.size() > bodyStart && content.back() != '\n';
    if (unended && std::any_of(changes.begin(), changes.end(), [&](const Change &c) {
            return !c.removed && c.at == content.size();
        }))
        changes.insert(changes.begin(), {content.size(), 0, std::string(), std::string(),
                                         std::string(content.back() == '\r' ? "\n" : LineEnd())});
}

void IniFile::ApplyChanges(std::vector<Change> changes)
{
    // Applied from the last place to the first, so that no place moves
    // before its turn; lines put in at one place keep the writes' order.
    std::stable_sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) { return a.at < b.at; });
    std::string merged;
    for (std::size_t i = changes.size(); i-- > 0;) {
        const Change &change = changes[i];
        if (change.removed) {
            content.replace(change.at, change.removed, change.inserted);
            continue;
        }
        // Lines put in at one place go in together, in order.
        merged = change.inserted + merged;
        if (i > 0 && changes[i - 1].at == change.at && !changes[i - 1].removed)
            continue;
        content.insert(change.at, merged);
        merged.clear();
    }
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

std::optional<IniFile> LoadIniFile(const FilePath &path, std::error_code *error)
{
    std::string content;
    const std::error_code read = ReadRegularFile(path, MaxIniFileSize, content);
    if (error)
        *error = read;
    // A missing file, or a link to one, reads as empty.
    if (path.empty() || (read && read != std::errc::no_such_file_or_directory))
        return std::nullopt;
    return IniFile(DecodeIniText(std::move(content)));
}

std::error_code SaveIniFile(const FilePath &path, const IniFile &ini)
{
    // Bytes as they are need no copy, however large the file.
    if (ini.Encoding() == IniEncoding::Bytes)
        return SaveFile(path, ini.Content(), MaxIniFileSize);
    return SaveFile(path, ini.Stored(), MaxIniFileSize);
}

} // namespace korvane

// SPDX-License-Identifier: MIT
// Any INI file, and one key written into it: no crash; every other line of
// the file stays byte for byte as it was; the key reads back as written.
// Several keys written in one walk give the file that writing them one by
// one gives. A file in any encoding stores back byte for byte as it was.

#include "settings/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace korvane;

namespace {

// A name or value that the file can hold as it stands: letters and digits.
std::string Clean(std::string_view bytes, std::size_t from, std::size_t length)
{
    std::string clean;
    for (std::size_t i = from; i < bytes.size() && clean.size() < length; ++i) {
        const char c = bytes[i];
        clean += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : 'k';
    }
    return clean.empty() ? "k" : clean;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

std::string WithoutLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::string section = Clean(bytes, 0, 1 + data[0] % 8);
    const std::string key = Clean(bytes, 1, 1 + data[1] % 8);
    const std::string value = Clean(bytes, 2, data[2] % 16);
    const std::string content(bytes.substr(3));

    // Read in its encoding (UTF-16 after its mark), every byte goes back.
    if (EncodeIniText(DecodeIniText(content)) != content)
        __builtin_trap();

    IniFile ini(content);
    (void)ini.ReadInteger(section, key, 0);
    if (ini.Content() != content)
        __builtin_trap();
    ini.WriteString(section, key, value);
    const std::string written = ini.Content();
    if (ini.ReadString(section, key) != value)
        __builtin_trap();

    // Apart from the key's own line (and a header for a new section), the
    // lines before and after are the old ones; only the old last line may
    // gain a line end.
    const std::vector<std::string> before = Lines(content), after = Lines(written);
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const std::size_t removed = before.size() - head - tail;
    const std::size_t added = after.size() - head - tail;
    if (removed > 1 || added > 3 || added < removed)
        __builtin_trap();
    if (removed == 1) {
        // The changed line is the key's own, or the old last line that gained a line end.
        const std::string &old = before[head];
        const bool gainedLineEnd =
            head + 1 == before.size() && old.back() != '\n' && after[head].compare(0, old.size(), old) == 0;
        if (!gainedLineEnd && WithoutLineEnd(after[head]) != key + "=" + value)
            __builtin_trap();
    }

    // The record's way: a few keys in two sections, one written twice.
    const std::string other = Clean(bytes, 3, 1 + data[0] % 3);
    const std::vector<IniFile::Entry> entries{
        {section, key, value}, {other, "b", "1"}, {section, "c", "2"}, {other, key, "3"}, {section, key, "4"}};
    IniFile oneByOne(content), inOneWalk(content);
    for (const IniFile::Entry &entry : entries)
        oneByOne.WriteString(entry.section, entry.key, entry.value);
    inOneWalk.WriteStrings(entries);
    if (inOneWalk.Content() != oneByOne.Content())
        __builtin_trap();
    return 0;
}

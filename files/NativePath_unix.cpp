// SPDX-License-Identifier: MIT

#include "files/NativePath.h"

#include "base/ControlCharacters.h"

namespace korvane {

namespace {

// Turns POSIX path bytes into QString and back without loss. DecodePath asks DecodeSequence for
// one UTF-8 sequence at a time and maps each byte that starts none to a lone low surrogate;
// EncodePath reverses this. ProgramArguments and ShownPath both go through DecodePath, so the two
// directions must stay exact inverses.
constexpr char32_t EscapeBase = 0xDC00;

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at bytes[i] and its code point, or 0.
int DecodeSequence(std::string_view bytes, std::size_t i, char32_t &point)
{
    const auto at = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    int length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // least is the smallest code point that needs this length: C0 AF gives 0x2F, below 0x80,
        // and is refused.
        length = 2, point = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if (!IsContinuation(at(i + k)))
            return 0;
        point = point << 6 | (at(i + k) & 0x3F);
    }
    // Overlong forms, encoded surrogates and points past U+10FFFF are not UTF-8.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString DecodePath(const FilePath &bytes)
{
    QString path;
    path.reserve(qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t point = 0;
        const int length = DecodeSequence(bytes, i, point);
        if (length == 0) {
            // Only this byte is escaped, and decoding resumes at the next: ED B2 80 would encode
            // U+DC80 itself, so it becomes U+DCED, U+DCB2, U+DC80 and stays distinct from a lone
            // byte 80.
            path += QChar(char16_t(EscapeBase + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(point)) {
            path += QChar(QChar::highSurrogate(point));
            path += QChar(QChar::lowSurrogate(point));
        } else {
            path += QChar(char16_t(point));
        }
        i += length;
    }
    return path;
}

FilePath EncodePath(const QString &path)
{
    std::string bytes;
    bytes.reserve(std::size_t(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // A low surrogate that completes a pair belongs to a real character, so it must not be
        // read as an escaped byte.
        const bool pairs =
            QChar::isHighSurrogate(unit) && i + 1 < path.size() && QChar::isLowSurrogate(path[i + 1].unicode());
        if (!pairs && unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
            // U+DCE9 gives back byte E9.
            bytes += char(unit - EscapeBase);
            continue;
        }
        const qsizetype length = pairs ? 2 : 1;
        bytes += QStringView(path).mid(i, length).toUtf8().toStdString();
        i += length - 1;
    }
    return bytes;
}

std::string PathBytes(const FilePath &path)
{
    return path;
}

FilePath FileNameOf(const FilePath &path)
{
    // A backslash is a character of a POSIX name like any other.
    const auto slash = path.rfind('/');
    // A path ending in '/' gives an empty name.
    return slash == FilePath::npos ? path : path.substr(slash + 1);
}

QStringList ProgramArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << DecodePath(argv[i]);
    return arguments;
}

QString ShownPath(const FilePath &path)
{
    // Controls are written out first, so the result no longer encodes back to the path.
    return DecodePath(EscapeControls(path));
}

} // namespace korvane

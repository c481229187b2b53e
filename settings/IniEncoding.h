// SPDX-License-Identifier: MIT

#pragma once

// How a settings file's bytes hold its text. The INI code works on UTF-8
// (or any 8-bit text, byte for byte); a file that Windows' Notepad saved as
// "Unicode" is UTF-16 with its byte-order mark, and is read and written
// back so, as Windows' own profile functions do.

#include <string>

namespace korvane {

enum class IniEncoding { Bytes, Utf16Le, Utf16Be };

struct IniText
{
    IniEncoding encoding = IniEncoding::Bytes;
    std::string text; // UTF-8 for UTF-16 files, otherwise the bytes themselves
    std::string tail; // an odd last byte of a UTF-16 file, kept as it was
};

// The text of a file's bytes: UTF-16 when they start with its byte-order
// mark (FF FE, FE FF), which is not part of the text; anything else as it
// is. Every code unit survives the way back: a lone surrogate becomes its
// three-byte form, as WTF-8 has it.
IniText DecodeIniText(std::string bytes);

// The bytes that hold text in encoding, the byte-order mark first for
// UTF-16, then tail. Bytes of text that are no UTF-8 become U+FFFD.
std::string EncodeIniText(const IniText &text);

} // namespace korvane

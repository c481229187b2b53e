// SPDX-License-Identifier: MIT

#pragma once

// File names turned into text, to be shown or handed to Qt, and back. On
// POSIX a name is any bytes but NUL. Qt's own QFile::decodeName turns bytes
// that are not UTF-8 into U+FFFD and so loses the name; these two functions
// keep every byte instead, the way Python's
// "surrogateescape" does: a byte that is not part of valid UTF-8 becomes the
// lone surrogate U+DC80 + (byte - 0x80) and turns back into that byte.

// Paths are decoded only to be shown or handed to Qt's command-line parser.

#include "files/FilePath.h"

#include <QString>
#include <QStringList>

#include <string>

namespace korvane {

QString DecodePath(const FilePath &path);
FilePath EncodePath(const QString &path);

// The path as bytes, for the rules that work on a name's bytes (the title
// rule): itself on POSIX, its UTF-8 where the system's paths are UTF-16.
std::string PathBytes(const FilePath &path);

// The last name of path, without the folders before it: after the last '/'
// on POSIX; on Windows after the last '\\' or '/', or after a drive ("C:").
FilePath FileNameOf(const FilePath &path);

// The program's command line as the system gave it, decoded as paths are.
QStringList ProgramArguments(int argc, char *argv[]);

// A path as it is shown in a message: decoded, with its control characters
// written out ("\n"), so that it stays on its line.
QString ShownPath(const FilePath &path);

} // namespace korvane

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

QString DecodePath(const FilePath &path);
FilePath EncodePath(const QString &path);

// A path as it is shown in a message: decoded, with its control characters
// written out ("\n"), so that it stays on its line.
QString ShownPath(const FilePath &path);

#pragma once

// File names as the system holds them: any bytes but NUL. Qt's own
// QFile::decodeName turns bytes that are not UTF-8 into U+FFFD and so loses
// the name; these two functions keep every byte instead, the way Python's
// "surrogateescape" does: a byte that is not part of valid UTF-8 becomes the
// lone surrogate U+DC80 + (byte - 0x80) and turns back into that byte.

#include <QByteArray>
#include <QString>

QString DecodePath(const QByteArray &bytes);
QByteArray EncodePath(const QString &path);

// The full path of the running executable, read from /proc/self/exe; empty
// when the system cannot say.
QString ExecutablePath();

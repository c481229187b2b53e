// SPDX-License-Identifier: MIT

#pragma once

// A temporary folder for the file tests, on any platform: its files named
// as the system names them, read and written byte for byte.

#include "files/FilePath.h"
#include "files/NativePath.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace korvane {

class TestFolder
{
public:
    FilePath operator/(const char *name) const { return EncodePath(dir.filePath(QString::fromUtf8(name))); }
    FilePath Path() const { return EncodePath(dir.path()); }
    QString Text() const { return dir.path(); }

    // Every name in it, hidden ones too.
    QStringList Entries() const
    {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir dir;
};

inline std::string Slurp(const FilePath &path)
{
    QFile file(DecodePath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

inline void Put(const FilePath &path, const std::string &content)
{
    QFile file(DecodePath(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content.data(), qint64(content.size()));
}

// "ok", or what went wrong: shown when a test fails.
inline std::string Outcome(std::error_code error)
{
    return error ? error.message() : "ok";
}

} // namespace korvane

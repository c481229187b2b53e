// SPDX-License-Identifier: MIT

#include "files/NativePath.h"

#include "base/ControlCharacters.h"

#include <windows.h>

#include <shellapi.h>

namespace korvane {

// Windows paths are UTF-16 already: QString holds them as they are, lone
// surrogates included.
QString DecodePath(const FilePath &path)
{
    return QString::fromWCharArray(path.c_str(), qsizetype(path.size()));
}

FilePath EncodePath(const QString &path)
{
    return path.toStdWString();
}

std::string PathBytes(const FilePath &path)
{
    return DecodePath(path).toStdString();
}

FilePath FileNameOf(const FilePath &path)
{
    // Both slashes separate folders; "C:name" names a file in drive C's
    // current folder. \\server\share\ and \\?\ prefixes end in a separator.
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != FilePath::npos)
        return path.substr(separator + 1);
    return path.size() >= 2 && path[1] == L':' ? path.substr(2) : path;
}

QStringList ProgramArguments(int, char *[])
{
    // The wide command line: argv holds the ANSI code page's rendering.
    QStringList arguments;
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
    }
    return arguments;
}

QString ShownPath(const FilePath &path)
{
    return QString::fromStdString(EscapeControls(PathBytes(path)));
}

} // namespace korvane

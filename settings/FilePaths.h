#pragma once

#include <QString>

// path with its extension replaced by ext (".ini", ".log"). The extension is
// the text from the last '.' of the file name; a name without one gets ext
// appended ("/opt/korvane" gives "/opt/korvane.ini").
QString ChangeFileExt(const QString &path, const QString &ext);

// Where the program keeps its INI and log files.
struct FileLocations
{
    QString ini; // empty when there is none (the executable's path is unknown)
    QString log;
    bool perUser = false; // in the per-user places, whose folders are made on first write
};

// A portable copy keeps both files beside the executable, named after it,
// whenever the executable's folder can be written or the INI file already
// lies there. An installed copy keeps the same files in the per-user XDG
// places: the INI in the application's configuration folder
// (~/.config/korvane), the log in its state folder (~/.local/state/korvane).
FileLocations ChooseFileLocations(const QString &exePath);

// Makes the folders above path that are missing, readable only by the user
// (as XDG asks). False, with errno set, when one cannot be made.
bool MakeParentFolders(const QString &path);

#pragma once

#include <QString>

// path with its extension replaced by ext (".ini", ".log"). The extension is
// the text from the last '.' of the file name; a name without one gets ext
// appended ("/opt/korvane" gives "/opt/korvane.ini").
QString ChangeFileExt(const QString &path, const QString &ext);

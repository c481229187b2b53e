#pragma once

// The session of a korvane executable that lies in a temporary folder of the
// test's own, as the widget tests open it.

#include "app/Identity.h"
#include "app/Windows.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

// What the About box of these sessions shows as the build time.
inline const QString TestBuildTimestamp = QStringLiteral("May  1 2026, 09:05:03");

inline std::string ExecutableIn(const QTemporaryDir &dir)
{
    return QFile::encodeName(dir.filePath(QStringLiteral("korvane"))).toStdString();
}

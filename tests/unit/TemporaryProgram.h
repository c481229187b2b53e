// SPDX-License-Identifier: MIT

#pragma once

// The session of a korvane executable that lies in a temporary folder of the
// test's own, as the widget tests open it.

#include "app/Identity.h"
#include "app/ApplicationWindows.h"
#include "files/NativePath.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace korvane {

// What the About box of these sessions shows as the build time.
inline const QString TestBuildTimestamp = QStringLiteral("May  1 2026, 09:05:03");

inline FilePath ExecutableIn(const QTemporaryDir &dir)
{
    return EncodePath(dir.filePath(QStringLiteral("korvane")));
}

} // namespace korvane

// SPDX-License-Identifier: MIT

#include "widgets/DesignFont.h"

#include <QFile>
#include <QFontDatabase>

namespace korvane {

// The free Tahoma that fonts-wine installs, where it is: Debian has no
// package that gives the system the face itself.
void LoadDesignFaces()
{
    // Its MS Sans Serif is left out: a face of bitmaps at three pixel sizes,
    // it shows its letters spaced apart at any scale but one. So is its bold
    // Tahoma, which draws thin strokes spaced apart: the regular face made
    // bold by Qt looks bold.
    static const bool loaded = [] {
        for (const char *file : {"tahoma.ttf"}) {
            const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
            if (QFile::exists(path))
                QFontDatabase::addApplicationFont(path);
        }
        return true;
    }();
    (void)loaded;
}

QStringList DialogFamilies()
{
    return {QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()};
}

QStringList InstalledFamilies(const QStringList &families)
{
    // Fontconfig finds a stand-in for a missing face at once.
    return families;
}

} // namespace korvane

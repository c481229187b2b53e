// SPDX-License-Identifier: MIT

#include "widgets/DesignFont.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace korvane {

// Windows has the designed faces itself.
void LoadDesignFaces()
{
}

QStringList DialogFamilies()
{
    QStringList families;
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        families << QString::fromWCharArray(metrics.lfMessageFont.lfFaceName);
    // Wine draws its dialogs with faces that it lists to no program; it lists
    // the faces of the system it runs on, where Liberation Sans has Arial's
    // measures.
    families << QStringLiteral("Arial") << QStringLiteral("Liberation Sans");
    return families;
}

QStringList InstalledFamilies(const QStringList &families)
{
    QStringList installed;
    const HDC screen = GetDC(nullptr);
    for (const QString &family : families) {
        LOGFONTW asked = {};
        asked.lfCharSet = DEFAULT_CHARSET;
        const std::wstring name = family.left(LF_FACESIZE - 1).toStdWString();
        wcsncpy(asked.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        bool found = false;
        EnumFontFamiliesExW(
            screen, &asked,
            [](const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM found) {
                *reinterpret_cast<bool *>(found) = true;
                return 0;
            },
            reinterpret_cast<LPARAM>(&found), 0);
        if (found)
            installed << family;
    }
    ReleaseDC(nullptr, screen);
    // Where none is found, Qt's own search is all there is.
    return installed.isEmpty() ? families : installed;
}

} // namespace korvane

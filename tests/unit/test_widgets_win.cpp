// SPDX-License-Identifier: MIT
// The designed faces on Windows: the system's own.

#include "widgets/DesignFont.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <windows.h>

namespace korvane {

TEST(DesignFont, TheSystemsFacesAreUsedAsTheyAre)
{
    LoadDesignFaces();
    EXPECT_EQ(QFontInfo(DesignFont(QStringLiteral("Tahoma"))).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QFontInfo(DesignFont(QStringLiteral("Tahoma"))).pointSize(), 8);
    QFont bold = DesignFont(QStringLiteral("Tahoma"));
    bold.setBold(true);
    EXPECT_TRUE(QFontInfo(bold).bold());
    EXPECT_TRUE(QFontInfo(FixedPitchDesignFont()).fixedPitch());
}

// A Wine prefix as wineboot makes it lists neither MS Sans Serif nor Tahoma;
// the system's dialog face, or a sans-serif face like it, then stands in.
TEST(DesignFont, WhereTahomaIsMissingTheSystemsDialogFaceStandsIn)
{
    LoadDesignFaces();
    QStringList expected{QStringLiteral("Tahoma")};
    if (!QFontDatabase::hasFamily(expected[0]))
        expected = DialogFamilies();
    EXPECT_TRUE(expected.contains(QFontInfo(DesignFont(QStringLiteral("No Such Face"))).family()))
        << QFontInfo(DesignFont(QStringLiteral("No Such Face"))).family().toStdString();
}

// Only the faces that the system has are handed to Qt, which searches every
// face for a stand-in where the first one asked for is missing.
TEST(DesignFont, FacesTheSystemLacksAreNotAskedFor)
{
    LOGFONTW any = {};
    any.lfCharSet = DEFAULT_CHARSET;
    QString installed;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &any,
        [](const LOGFONTW *font, const TEXTMETRICW *, DWORD, LPARAM found) {
            *reinterpret_cast<QString *>(found) = QString::fromWCharArray(font->lfFaceName);
            return 0;
        },
        reinterpret_cast<LPARAM>(&installed), 0);
    ReleaseDC(nullptr, screen);
    ASSERT_FALSE(installed.isEmpty());
    const QString missing = QStringLiteral("No Such Face Anywhere");
    EXPECT_EQ(InstalledFamilies({missing, installed, missing}), QStringList{installed});
    EXPECT_EQ(InstalledFamilies({missing}), QStringList{missing}) << "with none found, Qt's search is kept";
}

} // namespace korvane

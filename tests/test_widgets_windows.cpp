// The designed faces on Windows: the system's own.

#include "widgets/DesignFont.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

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

// The designed faces on Windows: the system's own.

#include "widgets/DesignFont.h"

#include <gtest/gtest.h>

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

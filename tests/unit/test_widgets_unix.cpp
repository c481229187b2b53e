// SPDX-License-Identifier: MIT
// The designed faces on Linux: the free ones that Debian's packages install.

#include "widgets/DesignFont.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>

namespace korvane {

TEST(DesignFont, TheFreeFacesNamedLikeTheDesignedOnesAreUsedWhereInstalled)
{
    if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
        GTEST_SKIP() << "fonts-wine is not installed";
    LoadDesignFaces();
    EXPECT_EQ(QFontInfo(DesignFont(QStringLiteral("Tahoma"))).family(), QStringLiteral("Tahoma"));
    // Its MS Sans Serif has bitmaps only: Tahoma stands in, as on Windows.
    const QFontInfo about(DesignFont(QStringLiteral("MS Sans Serif")));
    EXPECT_EQ(about.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(about.pointSize(), 8);
    QFont bold = DesignFont(QStringLiteral("Tahoma"));
    bold.setBold(true);
    EXPECT_TRUE(QFontInfo(bold).bold());
    EXPECT_TRUE(QFontInfo(FixedPitchDesignFont()).fixedPitch());
}

} // namespace korvane

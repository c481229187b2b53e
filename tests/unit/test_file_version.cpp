// SPDX-License-Identifier: MIT
// What the build puts into an executable: the project's version, which the
// About box reads back, and the time it was built.

#include "about/FileVersion.h"
#include "app/BuildInfo.h"
#include "app/Identity.h"
#include "files/FileLocations.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace korvane {

TEST(BuildInfo, ThisBuildCarriesTheProjectVersionAndItsLinkTime)
{
    EXPECT_EQ(GetFileVersionString(ExecutablePath()).toStdString(), ThisProgram.version);
    const QRegularExpression format(
        QStringLiteral("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-9]{4}, "
                       "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
    EXPECT_TRUE(format.match(QString::fromLatin1(BuildTimestamp())).hasMatch()) << BuildTimestamp();
}

} // namespace korvane

// SPDX-License-Identifier: MIT

#include "base/AppTitle.h"

#include <gtest/gtest.h>

namespace korvane {

// Checks that the title is the path's last component cut at its first dot, the first letter kept
// and later ones lowered: /a.b/KORVANE.tar.gz gives Korvane.
TEST(ApplicationTitle, FileNameCutAtFirstDotAndLowered)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/usr/bin/korvane", "korvane"},
        {"/opt/DemoTool.exe", "Demotool"},
        {"/a.b/KORVANE.tar.gz", "Korvane"},
        {"relative/Name", "Name"},
        {".hidden", ""},
        {"/", ""},
    };
    for (const auto &[path, title] : cases)
        EXPECT_EQ(ApplicationTitle(path), title) << path;
}

} // namespace korvane

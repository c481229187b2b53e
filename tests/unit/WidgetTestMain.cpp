// SPDX-License-Identifier: MIT
// Test runner for tests that need a QApplication. It runs on Qt's offscreen
// platform unless told otherwise, in the C locale and in UTC, with a home and
// XDG folders of its own, so that no window writes outside the test's folders.

#include "widgets/AccessibleControls.h"
#include "widgets/DesignFont.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <clocale>
#include <ctime>

using namespace korvane;

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    qputenv("LC_ALL", "C");
    tzset();
    const QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char *name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, QFile::encodeName(home.path()));
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    // The windows look as the program shows them: in the designed faces
    // where they are installed.
    LoadDesignFaces();
    UseDesignFontByDefault();
    // Screen readers are answered as the program answers them.
    InstallAccessibleControls();
    std::setlocale(LC_ALL, "C");
    return RUN_ALL_TESTS();
}

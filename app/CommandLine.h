#pragma once

// The command line: --help and --version answer without opening a window,
// an unknown option is refused, and Qt's own options (-style, -platform, ...)
// are left for QApplication.

#include <optional>
#include <string>

// The exit status when the program is to end at once; nothing when it is to
// start. exePath: the running executable. Needs no display.
std::optional<int> HandleCommandLine(int argc, char *argv[], const std::string &exePath);

// On a Wayland session with an X server at hand (DISPLAY set), the program
// runs on X unless the user chose a platform (QT_QPA_PLATFORM, -platform): it
// needs the global placement and stay-on-top that Wayland withholds from its
// clients. Where X cannot be reached, Wayland is used after all.
void ChoosePlatform(int argc, char *argv[]);

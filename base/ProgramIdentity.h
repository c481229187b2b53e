// SPDX-License-Identifier: MIT

#pragma once

// What the program is: its names, version and web address. Decided once,
// beside the executable (app/Identity.h), and handed down to what needs it.

#include <string>

namespace korvane {

struct ProgramIdentity
{
    std::string name;          // the product ("Korvane")
    std::string command;       // the executable as it is installed and run ("korvane")
    std::string appId;         // reverse DNS: names the desktop entry, metainfo and icons
    std::string version;       // "major.minor.release.build"
    std::string perUserFolder; // the program's folder in each per-user place
    std::string makerUrl;      // the web address that the About box shows and opens
};

} // namespace korvane

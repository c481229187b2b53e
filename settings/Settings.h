// SPDX-License-Identifier: MIT

#pragma once

// The main window's placement and the program's three options, and their INI
// file. Each field is named after the key that holds it.

#include "base/ScreenArea.h"
#include "files/FilePath.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace korvane {

class IniFile;

struct Settings
{
    std::int32_t AppPositionX; // section frmMain: left of the outer frame
    std::int32_t AppPositionY; // top of the outer frame
    std::int32_t AppHeight;    // outer height, frame included
    std::int32_t AppWidth;     // outer width, frame included
    bool Maximized;
    bool AlwaysOnTop;
    bool LogToFile;              // section Logging
    std::uint32_t MaxUiLogLines; // capacity of the log window in lines

    // Fills the record from the INI file at path, with the defaults for what
    // is missing or no number, and pulls the placement onto a screen of the
    // given size. Never creates or changes the file. path is the system's bytes.
    bool Read(const FilePath &path, int screenWidth, int screenHeight);
    // The same with several screens, the primary one first: the placement is
    // pulled onto the screen that holds most of it, or, where it lies on
    // none, onto the nearest one (the primary one when none is near).
    bool Read(const FilePath &path, const std::vector<ScreenArea> &screens);

    // Writes the eight keys into the INI file at path, leaving the rest of it
    // as it was. Returns false, with the file unchanged, when it cannot; error,
    // when given, then says why.
    bool Write(const FilePath &path, std::error_code *error = nullptr) const;
    // Writes the eight keys into ini, as Write does into the file.
    void Store(IniFile &ini) const;
};

} // namespace korvane

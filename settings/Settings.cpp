// SPDX-License-Identifier: MIT

#include "settings/Settings.h"

#include "settings/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <system_error>

namespace korvane {

namespace {

constexpr const char *MainSection = "frmMain";
constexpr const char *LoggingSection = "Logging";

// How far [start, start + length) lies from [from, from + size) along one
// axis (0 where they meet or overlap), and how much of it overlaps, in 64
// bits: stored places and sizes may be anything a 32-bit number holds.
std::int64_t Gap(std::int64_t start, std::int64_t length, std::int64_t from, std::int64_t size)
{
    return std::max<std::int64_t>({0, from - (start + length), start - (from + size)});
}
std::int64_t Overlap(std::int64_t start, std::int64_t length, std::int64_t from, std::int64_t size)
{
    return std::max<std::int64_t>(0, std::min(start + length, from + size) - std::max(start, from));
}

// The screen a stored placement belongs on: the one that holds most of it;
// where none holds any, the nearest one, if it lies within the window's own
// size of it; otherwise the primary one, which comes first.
ScreenArea ScreenFor(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                     const std::vector<ScreenArea> &screens)
{
    if (screens.empty())
        return ScreenArea{0, 0, 0, 0};
    width = std::max<std::int64_t>(width, 1);
    height = std::max<std::int64_t>(height, 1);
    const ScreenArea *most = nullptr;
    const ScreenArea *nearest = nullptr;
    std::int64_t mostArea = 0;
    std::int64_t nearestGap = 0;
    for (const ScreenArea &screen : screens) {
        // Each overlap is below 2^32, so their product fits.
        const std::int64_t area =
            Overlap(x, width, screen.left, screen.width) * Overlap(y, height, screen.top, screen.height);
        if (area > mostArea) {
            most = &screen;
            mostArea = area;
        }
        const std::int64_t gap =
            std::max(Gap(x, width, screen.left, screen.width), Gap(y, height, screen.top, screen.height));
        if (!nearest || gap < nearestGap) {
            nearest = &screen;
            nearestGap = gap;
        }
    }
    if (most)
        return *most;
    return nearestGap <= std::max(width, height) ? *nearest : screens.front();
}

} // namespace

namespace {

// The bytes that saving ini writes.
std::size_t StoredSize(const IniFile &ini)
{
    return ini.Encoding() == IniEncoding::Bytes ? ini.Content().size() : ini.Stored().size();
}

// The settings file, when every save of a record can write it back: a file
// that has no room left for the eight keys at their longest is refused as
// one above the size limit is, so that a file read is never one that its
// save then refuses.
std::optional<IniFile> LoadSettingsFile(const FilePath &path, std::error_code *error)
{
    std::optional<IniFile> ini = LoadIniFile(path, error);
    // The eight lines and two headers take less than 512 bytes at their
    // longest, in either encoding: most files need no trial.
    if (!ini || StoredSize(*ini) + 512 <= MaxIniFileSize)
        return ini;
    Settings longest{};
    longest.AppWidth = longest.AppHeight = longest.AppPositionX = longest.AppPositionY = INT32_MIN;
    longest.MaxUiLogLines = std::uint32_t(INT32_MIN);
    IniFile written = *ini;
    longest.Store(written);
    if (StoredSize(written) <= MaxIniFileSize)
        return ini;
    if (error)
        *error = std::make_error_code(std::errc::file_too_large);
    return std::nullopt;
}

} // namespace

bool Settings::Read(const FilePath &path, int screenWidth, int screenHeight)
{
    return Read(path, {ScreenArea{0, 0, screenWidth, screenHeight}});
}

bool Settings::Read(const FilePath &path, const std::vector<ScreenArea> &screens)
{
    // A file that cannot be read gives the defaults, as a missing one does.
    const IniFile ini = LoadSettingsFile(path, nullptr).value_or(IniFile());

    AppWidth = ini.ReadInteger(MainSection, "AppWidth", 350);
    AppHeight = ini.ReadInteger(MainSection, "AppHeight", 300);
    AppPositionX = ini.ReadInteger(MainSection, "AppPositionX", 30);
    AppPositionY = ini.ReadInteger(MainSection, "AppPositionY", 30);
    const ScreenArea screen = ScreenFor(AppPositionX, AppPositionY, AppWidth, AppHeight, screens);

    if (AppWidth < 250 || std::int64_t(AppWidth) > std::int64_t(screen.width) + 20)
        AppWidth = 250;
    if (AppHeight < 200 || std::int64_t(AppHeight) > std::int64_t(screen.height) + 20)
        AppHeight = 200;
    if (AppPositionX < screen.left)
        AppPositionX = screen.left;
    if (AppPositionY < screen.top)
        AppPositionY = screen.top;
    // Compared in 64 bits: positions near the 32-bit limit must not wrap.
    const std::int64_t right = std::int64_t(screen.left) + screen.width;
    const std::int64_t bottom = std::int64_t(screen.top) + screen.height;
    if (std::int64_t(AppPositionX) + AppWidth > right)
        AppPositionX = std::int32_t(right - AppWidth);
    if (std::int64_t(AppPositionY) + AppHeight > bottom)
        AppPositionY = std::int32_t(bottom - AppHeight);

    Maximized = ini.ReadBool(MainSection, "Maximized", false);
    AlwaysOnTop = ini.ReadBool(MainSection, "AlwaysOnTop", false);
    LogToFile = ini.ReadBool(LoggingSection, "LogToFile", false);
    // The file holds the capacity as a signed number: "-1" is 4294967295.
    MaxUiLogLines = static_cast<std::uint32_t>(ini.ReadInteger(LoggingSection, "MaxUiLogLines", 1000));
    return true;
}

void Settings::Store(IniFile &ini) const
{
    // In one walk over the file, however large it is.
    ini.WriteStrings({
        {MainSection, "AppWidth", std::to_string(AppWidth)},
        {MainSection, "AppHeight", std::to_string(AppHeight)},
        {MainSection, "AppPositionX", std::to_string(AppPositionX)},
        {MainSection, "AppPositionY", std::to_string(AppPositionY)},
        {MainSection, "Maximized", Maximized ? "1" : "0"},
        {MainSection, "AlwaysOnTop", AlwaysOnTop ? "1" : "0"},
        {LoggingSection, "LogToFile", LogToFile ? "1" : "0"},
        {LoggingSection, "MaxUiLogLines", std::to_string(static_cast<std::int32_t>(MaxUiLogLines))},
    });
}

bool Settings::Write(const FilePath &path, std::error_code *error) const
{
    std::error_code trouble;
    std::optional<IniFile> ini = LoadSettingsFile(path, &trouble);
    if (!ini) {
        if (error)
            *error = trouble;
        return false;
    }
    Store(*ini);
    trouble = SaveIniFile(path, *ini);
    if (error)
        *error = trouble;
    return !trouble;
}

} // namespace korvane

#include "settings/Settings.h"

#include "settings/IniFile.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr const char *MainSection = "frmMain";
constexpr const char *LoggingSection = "Logging";

} // namespace

bool Settings::Read(const std::string &path, int screenWidth, int screenHeight)
{
    // A file that cannot be read gives the defaults, as a missing one does.
    const IniFile ini = LoadIniFile(path).value_or(IniFile());

    AppWidth = ini.ReadInteger(MainSection, "AppWidth", 350);
    AppHeight = ini.ReadInteger(MainSection, "AppHeight", 300);
    if (AppWidth < 250 || std::int64_t(AppWidth) > std::int64_t(screenWidth) + 20)
        AppWidth = 250;
    if (AppHeight < 200 || std::int64_t(AppHeight) > std::int64_t(screenHeight) + 20)
        AppHeight = 200;

    AppPositionX = ini.ReadInteger(MainSection, "AppPositionX", 30);
    AppPositionY = ini.ReadInteger(MainSection, "AppPositionY", 30);
    if (AppPositionX < 0)
        AppPositionX = 0;
    if (AppPositionY < 0)
        AppPositionY = 0;
    // Compared in 64 bits: positions near the 32-bit limit must not wrap.
    if (std::int64_t(AppPositionX) + AppWidth > screenWidth)
        AppPositionX = screenWidth - AppWidth;
    if (std::int64_t(AppPositionY) + AppHeight > screenHeight)
        AppPositionY = screenHeight - AppHeight;

    Maximized = ini.ReadBool(MainSection, "Maximized", false);
    AlwaysOnTop = ini.ReadBool(MainSection, "AlwaysOnTop", false);
    LogToFile = ini.ReadBool(LoggingSection, "LogToFile", false);
    // The file holds the capacity as a signed number: "-1" is 4294967295.
    MaxUiLogLines = static_cast<std::uint32_t>(ini.ReadInteger(LoggingSection, "MaxUiLogLines", 1000));
    return true;
}

bool Settings::Read(const std::string &path)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    return Read(path, size.width(), size.height());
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

bool Settings::Write(const std::string &path, std::error_code *error) const
{
    std::error_code trouble;
    std::optional<IniFile> ini = LoadIniFile(path, &trouble);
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

#include "Log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

std::size_t FormatLogLine(char (&buffer)[LogLineBufferSize], std::chrono::system_clock::time_point when,
                          const char *format, va_list args)
{
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(when.time_since_epoch());
    const auto secs = floor<seconds>(millis);
    const std::time_t time = secs.count();
    std::tm local{};
    localtime_r(&time, &local);

    std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %T", &local);
    length += std::snprintf(buffer + length, sizeof buffer - length, ".%03hu ",
                            static_cast<unsigned short>((millis - secs).count()));

    // The message may use all but the last two bytes, kept for "\n" and the
    // NUL: 998 characters behind the usual 24-character prefix.
    const std::size_t room = sizeof buffer - 1 - length;
    const int message = std::vsnprintf(buffer + length, room, format, args);
    if (message > 0)
        length += std::min<std::size_t>(std::size_t(message), room - 1);
    buffer[length++] = '\n';
    buffer[length] = '\0';
    return length;
}

int CLog::SetFile(std::string path)
{
    fileName = std::move(path);
    if (fileName.empty())
        return -1;
    std::FILE *file = std::fopen(fileName.c_str(), "ae");
    if (!file)
        return -1;
    std::fclose(file);
    return 0;
}

void CLog::Write(const char *format, ...)
{
    char line[LogLineBufferSize];
    va_list args;
    va_start(args, format);
    const std::size_t length = FormatLogLine(line, std::chrono::system_clock::now(), format, args);
    va_end(args);

    if (!fileName.empty()) {
        // Opened and closed for each line, so that every line is on disk
        // when Write returns. A failed write goes unnoticed.
        if (std::FILE *file = std::fopen(fileName.c_str(), "ae")) {
            std::fwrite(line, length, 1, file);
            std::fclose(file);
        }
    }
    if (OnLog)
        OnLog(line);
}

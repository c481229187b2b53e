// SPDX-License-Identifier: MIT

#include "log/Log.h"

#include "base/ControlCharacters.h"
#include "files/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace korvane {

// Turns a printf-style message into one finished line and delivers it first to the log file, then
// to the bound sink. Write formats into its own stack buffer before taking either lock. File and
// sink have separate locks, so lines from two threads may reach them in different orders.
std::size_t FormatLogLine(char (&buffer)[LogLineBufferSize], std::chrono::system_clock::time_point when,
                          const char *format, va_list args)
{
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(when.time_since_epoch());
    // Rounding down keeps the milliseconds in 0 to 999 before 1970 too: -1 ms gives second -1 and
    // .999.
    const auto secs = floor<seconds>(millis);
    const std::time_t time = secs.count();
    std::tm local{};
    localtime_r(&time, &local);

    std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    length += std::snprintf(buffer + length, sizeof buffer - length, ".%03hu ",
                            static_cast<unsigned short>((millis - secs).count()));

    // The message may use all but the last two bytes, kept for "\n" and the
    // NUL: 998 characters behind the usual 24-character prefix.
    const std::size_t room = sizeof buffer - 1 - length;
    char message[LogLineBufferSize];
    const int formatted = std::vsnprintf(message, room, format, args);
    // vsnprintf returns the untruncated length, or a negative value on failure: 2000 is cut to the
    // 998 characters stored, and a failure leaves an empty message.
    const std::size_t size = formatted > 0 ? std::min<std::size_t>(std::size_t(formatted), room - 1) : 0;
    length += EscapeControls(std::string_view(message, size), buffer + length, room - 1);
    buffer[length++] = '\n';
    buffer[length] = '\0';
    return length;
}

LogSink &LogSink::operator=(Function newFunction)
{
    const std::lock_guard<std::mutex> lock(mutex);
    function = std::move(newFunction);
    return *this;
}

LogSink::operator bool() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return bool(function);
}

void LogSink::operator()(const char *line) const
{
    // The lock is held while the function runs, so a rebinding waits for a running call to end.
    // The function must not log or touch this sink itself, as the mutex is not recursive.
    const std::lock_guard<std::mutex> lock(mutex);
    if (function)
        function(line);
}

int CLog::SetFile(FilePath path, std::error_code *error)
{
    const std::lock_guard<std::mutex> lock(fileMutex);
    // Under the lock, the path changes only between two appends.
    const std::error_code opened = file.SetPath(path);
    if (error)
        *error = opened;
    return opened ? -1 : 0;
}

void CLog::AppendToFile(const char *line, std::size_t length)
{
    const std::lock_guard<std::mutex> lock(fileMutex);
    // A failure is not reported: the line still reaches the sink.
    (void)file.Append(line, length);
}

void CLog::Write(const char *format, ...)
{
    char line[LogLineBufferSize];
    va_list args;
    va_start(args, format);
    const std::size_t length = FormatLogLine(line, std::chrono::system_clock::now(), format, args);
    va_end(args);

    AppendToFile(line, length);
    OnLog(line);
}

} // namespace korvane

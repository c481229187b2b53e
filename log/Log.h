// SPDX-License-Identifier: MIT

#pragma once

// The process-wide logger. Each line carries the local date and time to the
// millisecond ("2019-11-04 08:07:09.045 "), is appended to the log file when
// one is set, and is handed to the sink, which the log window binds.

#include "files/FilePath.h"
#include "files/FileSystem.h"
#include "log/Singleton.h"

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>

namespace korvane {

constexpr std::size_t LogLineBufferSize = 1024;
constexpr std::size_t LogPrefixLength = 24;
constexpr std::size_t MaxLogMessageLength = LogLineBufferSize - LogPrefixLength - 2;

// Formats one line into buffer: prefix for the moment when, the message with
// its control characters escaped (cut at MaxLogMessageLength characters),
// "\n" and a NUL. Returns its length including the line feed.
std::size_t FormatLogLine(char (&buffer)[LogLineBufferSize], std::chrono::system_clock::time_point when,
                          const char *format, va_list args) __attribute__((format(printf, 3, 0)));

// A sink for finished lines that may be bound on one thread while lines
// arrive on others: assigning it and calling it take the same lock.
class LogSink
{
public:
    using Function = std::function<void(const char *line)>;

    LogSink &operator=(Function function);
    explicit operator bool() const;
    // Calls the bound function, if any, with line.
    void operator()(const char *line) const;

private:
    mutable std::mutex mutex;
    Function function;
};

class CLog : public CSingleton<CLog>
{
public:
    // Receives each finished line, NUL-terminated and ending in "\n"; the text
    // is valid only during the call. Called on the thread that wrote the line.
    LogSink OnLog;

    // Sets the log file; an empty path writes none.
    // Tries the file at once (creating it when missing): 0 when it opens as a
    // regular file, -1 otherwise, with error, when given, saying why. The path
    // stays set either way, and each line tries it again.
    int SetFile(FilePath path, std::error_code *error = nullptr);

    // printf-style; may be called from any thread. Each line reaches the file
    // in one append, whole or not at all.
    void Write(const char *format, ...) __attribute__((format(printf, 2, 3)));

    ~CLog() override = default;

private:
    friend class CSingleton<CLog>;
    CLog() = default;

    void AppendToFile(const char *line, std::size_t length);

    std::mutex fileMutex; // guards file and the appends
    LogFile file;         // the log file, with no path for none
};

} // namespace korvane

#pragma once

// The process-wide logger. Each line carries the local date and time to the
// millisecond ("2019-11-04 08:07:09.045 "), is appended to the log file when
// one is set, and is handed to the sink, which the log window binds.

#include "Singleton.h"

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>

constexpr std::size_t LogLineBufferSize = 1024;
constexpr std::size_t LogPrefixLength = 24;
constexpr std::size_t MaxLogMessageLength = LogLineBufferSize - LogPrefixLength - 2;

// Formats one line into buffer: prefix for the moment when, the message (cut
// at MaxLogMessageLength characters), "\n" and a NUL. Returns its length
// including the line feed.
std::size_t FormatLogLine(char (&buffer)[LogLineBufferSize], std::chrono::system_clock::time_point when,
                          const char *format, va_list args) __attribute__((format(printf, 3, 0)));

class CLog : public CSingleton<CLog>
{
public:
    // Receives each finished line, NUL-terminated and ending in "\n"; the text
    // is valid only during the call. Called on the thread that wrote the line.
    std::function<void(const char *line)> OnLog;

    // Sets the log file; an empty path writes none. Tries the file at once
    // (creating it when missing): 0 when it opens, -1 otherwise. The path
    // stays set either way, and each line tries it again.
    int SetFile(std::string path);

    // printf-style; may be called from any thread.
    void Write(const char *format, ...) __attribute__((format(printf, 2, 3)));

    ~CLog() override = default;

private:
    friend class CSingleton<CLog>;
    CLog() = default;

    std::string fileName;
};

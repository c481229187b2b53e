#include "Log.h"

#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const std::lock_guard<std::mutex> lock(mutex);
    if (function)
        function(line);
}

namespace {

int OpenLogFile(const std::string &path)
{
    // Read access lets a line look at the file's last byte; a file that may
    // only be written is still written.
    const int fd = OpenOrCreateRegularFile(path.c_str(), O_RDWR | O_APPEND, 0666);
    if (fd < 0 && errno == EACCES)
        return OpenOrCreateRegularFile(path.c_str(), O_WRONLY | O_APPEND, 0666);
    return fd;
}

} // namespace

int CLog::SetFile(std::string path)
{
    const std::lock_guard<std::mutex> lock(fileMutex);
    fileName = std::move(path);
    if (fileName.empty())
        return -1;
    const int fd = OpenLogFile(fileName);
    if (fd < 0)
        return -1;
    close(fd);
    return 0;
}

void CLog::AppendToFile(const char *line, std::size_t length)
{
    const std::lock_guard<std::mutex> lock(fileMutex);
    if (fileName.empty())
        return;
    // Opened and closed for each line, so that every line is on disk when
    // Write returns. A failure is not reported: the line still reaches the sink.
    const int fd = OpenLogFile(fileName);
    if (fd < 0)
        return;
    struct stat status;
    if (fstat(fd, &status) == 0) {
        // A line cut short before (by this run or an earlier one) is ended
        // first, so that this one starts on a line of its own.
        char last = '\n';
        if (status.st_size > 0 && pread(fd, &last, 1, status.st_size - 1) != 1)
            last = '\n';
        char buffer[LogLineBufferSize + 1];
        std::size_t total = 0;
        if (last != '\n')
            buffer[total++] = '\n';
        std::memcpy(buffer + total, line, length);
        total += length;
        // One write on an O_APPEND descriptor: the line lands whole at the
        // end. A short or failed write is taken back.
        const ssize_t written = write(fd, buffer, total);
        if (written > 0 && written < ssize_t(total))
            (void)ftruncate(fd, status.st_size);
    }
    close(fd);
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

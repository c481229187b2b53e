// SPDX-License-Identifier: MIT
// The locked append: whole log lines at the end of the user's own file,
// however many programs write to it at once.

#include "files/FilePlace_unix.h"
#include "files/FileSystem.h"
#include "files/FileSystemPlatform.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/uio.h>
#include <unistd.h>

namespace korvane {

namespace {

// Where the last line appended ended, in which file: a file that still ends
// there needs no look at its last byte before the next line.
struct LineEnd
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
};

// How long a line waits for another program's lock on the log: 200 ms.
constexpr int LockTries = 40;
constexpr useconds_t LockRetryMicroseconds = 5000;

// Opens the log file at path for appending, creating it when missing.
std::error_code OpenLogFile(const std::string &path, Descriptor &file)
{
    Place place;
    if (const std::error_code error = FindPlace(path, place))
        return error;
    // Twice at most: a file created between the two tries is opened by the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat status;
        std::error_code error = LookAt(place, status);
        if (!error) {
            // Read access lets a line look at the file's last byte; a file
            // that may only be written is still written.
            error = OpenAt(place, O_RDWR | O_APPEND, file);
            if (error == std::errc::permission_denied)
                error = OpenAt(place, O_WRONLY | O_APPEND, file);
            return error;
        }
        if (error != std::errc::no_such_file_or_directory)
            return error;
        error = OpenAt(place, O_CREAT | O_EXCL | O_RDWR | O_APPEND, file, 0666);
        if (error != std::errc::file_exists)
            return error;
    }
    return Error(std::errc::file_exists);
}

// Appends one line to the log file open at fd, once it is known to be the
// user's own regular file (with one name, in a shared folder).
std::error_code AppendTo(int fd, const char *line, std::size_t length, bool shared, LineEnd *end = nullptr)
{
    // One writer at a time from looking at the last byte to the write (and
    // its taking back), however many programs share the file. The lock is
    // never waited for long: anyone who may read the file may hold it. Past
    // the bound (and where the file system has no locks) the line goes on
    // without: the one write still lands whole at the end, and only the
    // mending of a line cut short before could meet another's.
    int tries = 0;
    for (; flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR) && tries < LockTries; ++tries)
        usleep(LockRetryMicroseconds);
    const bool locked = tries < LockTries;
    // Looked at once the lock is held, when its size can no longer change.
    struct stat status;
    if (fstat(fd, &status) != 0)
        return LastError();
    if (!S_ISREG(status.st_mode))
        return NotRegularFile(status.st_mode);
    if (status.st_uid != geteuid() || (shared && status.st_nlink > 1))
        return Error(std::errc::permission_denied);
    // A line cut short before (by this run or an earlier one) is ended
    // first, so that this one starts on a line of its own.
    const bool endsWithOurLine = end && end->size == status.st_size && end->device == std::uint64_t(status.st_dev)
                                 && end->inode == std::uint64_t(status.st_ino);
    char last = '\n';
    if (!endsWithOurLine && status.st_size > 0 && pread(fd, &last, 1, status.st_size - 1) != 1)
        last = '\n';
    char newline = '\n';
    const iovec parts[] = {{&newline, last != '\n' ? 1u : 0u}, {const_cast<char *>(line), length}};
    const std::size_t total = parts[0].iov_len + length;
    // One write on an O_APPEND descriptor: the line lands whole at the end.
    // A short or failed write is taken back.
    const ssize_t written = writev(fd, parts, 2);
    if (written < 0)
        return LastError();
    if (std::size_t(written) < total) {
        // Only under the lock: without it, another copy's line may have come
        // after the size was looked at, and cutting back would take it too.
        // Should the line stay cut, the next one still starts on its own.
        if (written > 0 && locked && ftruncate(fd, status.st_size) != 0)
            return LastError();
        return Error(std::errc::no_space_on_device);
    }
    // Without the lock, another line may have come between.
    if (end)
        *end = {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
                locked ? std::int64_t(status.st_size) + std::int64_t(total) : -1};
    return {};
}

} // namespace

std::error_code AppendLine(const FilePath &path, const char *line, std::size_t length)
{
    // Opened and closed for each line, so that every line is on disk at once.
    Descriptor file;
    if (const std::error_code error = OpenLogFile(path, file))
        return error;
    return AppendTo(file.Get(), line, length, false);
}

// The file's folder, kept open while it is the same folder under the path.
struct LogFile::Private
{
    Descriptor folder;   // the folder that holds the file, once reached
    FilePath folderPath; // the same, as a path without links
    std::uint64_t folderDevice = 0;
    std::uint64_t folderInode = 0;
    bool shared = false; // sticky, and others may write in it
    FilePath name;       // the file's name in it
    LineEnd end;
};

LogFile::LogFile() : d(std::make_unique<Private>())
{
}

LogFile::~LogFile() = default;

std::error_code LogFile::Reach_sys()
{
    Place place;
    if (const std::error_code error = FindPlace(path, place)) {
        d->folder.Reset();
        return error;
    }
    d->folder = std::move(place.folder);
    d->folderPath = place.folderPath;
    d->folderDevice = place.folderStatus.st_dev;
    d->folderInode = place.folderStatus.st_ino;
    d->shared = place.shared;
    d->name = place.name;
    return {};
}

void LogFile::Forget_sys()
{
    d->folder.Reset();
}

std::error_code LogFile::AppendReached_sys(const char *line, std::size_t length)
{
    // The folder kept is still the one under the path, or it is reached
    // anew, by the whole walk.
    struct stat status;
    if (!d->folder || stat(d->folderPath.c_str(), &status) != 0 || status.st_dev != d->folderDevice
        || status.st_ino != d->folderInode) {
        if (const std::error_code error = Reach_sys())
            return error;
    }
    // Nothing but the user's own regular file is written: the descriptor is
    // checked before anything goes to it. Opening a FIFO that someone put
    // there does nothing, and never blocks.
    constexpr int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const int folder = d->folder.Get();
    const char *name = d->name.c_str();
    Descriptor file(openat(folder, name, flags));
    if (!file && errno == EACCES)
        file.Reset(openat(folder, name, (flags & ~O_RDWR) | O_WRONLY));
    if (!file && errno == ENOENT)
        file.Reset(openat(folder, name, flags | O_CREAT | O_EXCL, 0666));
    if (!file)
        return LastError();
    return AppendTo(file.Get(), line, length, d->shared, &d->end);
}

std::error_code OpenForAppending(const FilePath &path)
{
    Descriptor file;
    return OpenLogFile(path, file);
}

} // namespace korvane

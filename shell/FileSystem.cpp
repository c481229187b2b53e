#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::error_code LastError()
{
    return std::error_code(errno, std::generic_category());
}

std::error_code Error(std::errc code)
{
    return std::make_error_code(code);
}

// Keeps fd when it is a regular file, closes it otherwise.
int KeepIfRegular(int fd)
{
    if (fd < 0)
        return -1;
    struct stat status;
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK means nothing for regular files, but clear it all the same.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The same as OpenRegularFile, but a missing file is created with mode (less
// the umask). A dangling symbolic link is not followed to create its target.
int OpenOrCreateRegularFile(const std::string &path, int flags, mode_t mode)
{
    // Twice at most: a file created between the two calls is opened by the
    // second. O_EXCL refuses to follow a symbolic link, dangling or not.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = OpenRegularFile(path, flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int created = open(path.c_str(), flags | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
        if (created >= 0 || errno != EEXIST)
            return KeepIfRegular(created);
    }
    return -1;
}

// Reads at most limit bytes of fd into content. False on a read error.
bool ReadUpTo(int fd, std::size_t limit, std::string &content)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    // The size is a hint: a file may grow or shrink while it is read. Room
    // for the end-of-file read and for the lines that a save adds.
    const std::size_t expected = std::min<std::size_t>(std::size_t(std::max<off_t>(status.st_size, 0)), limit);
    content.reserve(expected + 4096);
    content.resize(std::min(limit, expected + 1));
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (filled >= limit)
                break;
            content.resize(std::min(limit, filled + 4096));
        }
        const ssize_t n = read(fd, content.data() + filled, content.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        filled += std::size_t(n);
    }
    content.resize(filled);
    return true;
}

// Writes content over the file's own bytes, for a file whose identity a
// replacement would change. Guaranteed: on success the file holds content,
// synced; when a write fails (a full disk) the old bytes are written back,
// which fit in the space the file already had. Only a crash during the write
// can leave the file part old, part new.
std::error_code WriteInPlace(const std::string &path, const std::string &content, std::size_t limit)
{
    const int fd = OpenRegularFile(path, O_RDWR);
    if (fd < 0)
        return LastError();
    std::string old;
    std::error_code error;
    if (!ReadUpTo(fd, limit + 1, old))
        error = LastError();
    else if (old.size() > limit)
        error = Error(std::errc::file_too_large);
    if (!error) {
        const bool written = lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, content.data(), content.size())
                             && ftruncate(fd, off_t(content.size())) == 0 && fsync(fd) == 0;
        if (!written) {
            error = LastError();
            if (lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, old.data(), old.size()))
                (void)(ftruncate(fd, off_t(old.size())) == 0 && fsync(fd) == 0);
        }
    }
    if (close(fd) != 0 && !error)
        error = LastError();
    return error;
}

mode_t CurrentUmask()
{
    // umask() can only be read by setting it, which would race with other
    // threads that create files; the kernel also reports it here.
    std::string status;
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ReadUpTo(fd, 64 * 1024, status);
        close(fd);
    }
    const auto at = status.find("\nUmask:");
    if (at == std::string::npos)
        return 022;
    return mode_t(std::strtoul(status.c_str() + at + 7, nullptr, 8));
}

// Replaces the file at path (missing when old is null) by a temporary file in
// the same folder holding content, renamed over it only after every byte is
// written and synced, so that the file ends either as it was or wholly new.
// Owner, group and permissions are kept; where the owner cannot be restored
// the content is written in place instead. (QSaveFile is no substitute: its
// commit after a failed flush emptied the file on a full disk.)
std::error_code ReplaceFile(const std::string &path, const std::string &content, const struct stat *old,
                            std::size_t limit)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + '.' + name + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return LastError();
    auto fail = [&temporary, fd] {
        const std::error_code error = LastError();
        close(fd);
        unlink(temporary.c_str());
        return error;
    };

    if (old && (old->st_uid != geteuid() || old->st_gid != getegid())
        && fchown(fd, old->st_uid, old->st_gid) != 0) {
        fail();
        return WriteInPlace(path, content, limit);
    }
    if (fchmod(fd, old ? old->st_mode & 07777 : 0666 & ~CurrentUmask()) != 0)
        return fail();
    if (!WriteAll(fd, content.data(), content.size()) || fsync(fd) != 0)
        return fail();
    if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        const std::error_code error = LastError();
        unlink(temporary.c_str());
        return error;
    }
    // The rename itself reaches the disk with the folder.
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return {};
}

int OpenLogFile(const std::string &path)
{
    // Read access lets a line look at the file's last byte; a file that may
    // only be written is still written.
    const int fd = OpenOrCreateRegularFile(path, O_RDWR | O_APPEND, 0666);
    if (fd < 0 && errno == EACCES)
        return OpenOrCreateRegularFile(path, O_WRONLY | O_APPEND, 0666);
    return fd;
}

} // namespace

int OpenRegularFile(const std::string &path, int flags)
{
    return KeepIfRegular(open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

bool WriteAll(int fd, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= std::size_t(written);
    }
    return true;
}

std::error_code ReadRegularFile(const std::string &path, std::size_t limit, std::string &content)
{
    content.clear();
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return LastError();
    std::error_code error;
    if (!ReadUpTo(fd, limit + 1, content))
        error = LastError();
    else if (content.size() > limit)
        error = Error(std::errc::file_too_large);
    close(fd);
    if (error)
        content.clear();
    return error;
}

std::error_code SaveFile(const std::string &path, const std::string &content, std::size_t limit)
{
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    if (content.size() > limit)
        return Error(std::errc::file_too_large);

    // A symbolic link is followed to its target, which must be a regular file;
    // a dangling link or a loop is left alone.
    std::string target = path;
    struct stat status;
    if (lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(target.c_str(), resolved))
            return LastError();
        target = resolved;
    }
    if (stat(target.c_str(), &status) != 0)
        return errno == ENOENT ? ReplaceFile(target, content, nullptr, limit) : LastError();
    // Root may write any file, and the replacement would go through a
    // read-only file's protection: without write permission for anyone a
    // file is read-only by intent.
    if (!S_ISREG(status.st_mode))
        return Error(std::errc::invalid_argument);
    if ((status.st_mode & 0222) == 0)
        return Error(std::errc::permission_denied);
    if (access(target.c_str(), W_OK) != 0)
        return LastError();
    // A replacement would split a hard link from the file's other names.
    if (status.st_nlink > 1)
        return WriteInPlace(target, content, limit);
    return ReplaceFile(target, content, &status, limit);
}

std::error_code AppendLine(const std::string &path, const char *line, std::size_t length)
{
    // Opened and closed for each line, so that every line is on disk at once.
    const int fd = OpenLogFile(path);
    if (fd < 0)
        return LastError();
    std::error_code error;
    struct stat status;
    if (fstat(fd, &status) != 0) {
        error = LastError();
    } else {
        // A line cut short before (by this run or an earlier one) is ended
        // first, so that this one starts on a line of its own.
        char last = '\n';
        if (status.st_size > 0 && pread(fd, &last, 1, status.st_size - 1) != 1)
            last = '\n';
        char newline = '\n';
        const iovec parts[] = {{&newline, last != '\n' ? 1u : 0u}, {const_cast<char *>(line), length}};
        const std::size_t total = parts[0].iov_len + length;
        // One write on an O_APPEND descriptor: the line lands whole at the
        // end. A short or failed write is taken back.
        const ssize_t written = writev(fd, parts, 2);
        if (written < 0)
            error = LastError();
        if (written >= 0 && std::size_t(written) < total) {
            error = Error(std::errc::no_space_on_device);
            if (written > 0)
                (void)ftruncate(fd, status.st_size);
        }
    }
    close(fd);
    return error;
}

std::error_code OpenForAppending(const std::string &path)
{
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    const int fd = OpenLogFile(path);
    if (fd < 0)
        return LastError();
    close(fd);
    return {};
}

std::error_code MakeParentFolders(const std::string &path)
{
    for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return LastError();
    }
    return {};
}

#include "RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

} // namespace

int OpenRegularFile(const char *path, int flags)
{
    return KeepIfRegular(open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

int OpenOrCreateRegularFile(const char *path, int flags, mode_t mode)
{
    // Twice at most: a file created between the two calls is opened by the
    // second. O_EXCL refuses to follow a symbolic link, dangling or not.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = OpenRegularFile(path, flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int created = open(path, flags | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
        if (created >= 0 || errno != EEXIST)
            return KeepIfRegular(created);
    }
    return -1;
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

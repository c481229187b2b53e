#pragma once

// The floor of the INI measurements: a file read into one buffer of its size.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

inline std::string ReadWholeFile(const char *path)
{
    std::string content;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0)
        return content;
    content.resize(std::size_t(status.st_size));
    std::size_t filled = 0;
    for (ssize_t n; filled < content.size() && (n = read(fd, &content[filled], content.size() - filled)) > 0;)
        filled += std::size_t(n);
    close(fd);
    content.resize(filled);
    return content;
}

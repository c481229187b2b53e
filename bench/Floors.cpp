// SPDX-License-Identifier: MIT

#include "bench/Floors.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

std::string ReadWholeFile(const char *path)
{
    std::string content;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        if (fd >= 0)
            close(fd);
        return content;
    }
    content.resize(std::size_t(status.st_size));
    std::size_t filled = 0;
    // read may return fewer bytes than asked for, so the loop goes on until the buffer is full,
    // the file ends or a read fails.
    for (ssize_t n; filled < content.size() && (n = read(fd, &content[filled], content.size() - filled)) > 0;)
        filled += std::size_t(n);
    close(fd);
    content.resize(filled);
    return content;
}

bool SaveWholeFile(const char *path, const std::string &content)
{
    const std::string file(path);
    // Beside path, so that the rename stays within one file system.
    const std::string temporary = file + ".floor";
    // "/a/b.ini" gives "/a/."; without a '/', npos + 1 wraps to 0 and the folder is ".".
    const std::string folder = file.substr(0, file.rfind('/') + 1) + '.';
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    for (ssize_t n;
         written < content.size() && (n = write(fd, content.data() + written, content.size() - written)) > 0;)
        written += std::size_t(n);
    // Synced before the rename, so that path does not come to name content that is not yet on
    // disk.
    const bool saved = written == content.size() && fsync(fd) == 0;
    close(fd);
    if (!saved || std::rename(temporary.c_str(), path) != 0)
        return false;
    // The rename changes the folder, which needs its own sync; a failure here returns false
    // although path already holds the new content.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folderFd >= 0 && fsync(folderFd) == 0;
    if (folderFd >= 0)
        close(folderFd);
    return synced;
}

std::string HexText(const unsigned char *data, std::size_t length)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // The spaces already supply each group's fourth character: 0x78, 0x9C give "78, 9C, ".
    std::string text(4 * length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        text[4 * i] = digits[data[i] >> 4];
        text[4 * i + 1] = digits[data[i] & 0x0F];
        text[4 * i + 2] = ',';
    }
    return text;
}

std::vector<unsigned char> HexBytes(const std::string &listing)
{
    const auto value = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    };
    std::vector<unsigned char> bytes;
    bytes.reserve(listing.size() / 2);
    // The first digit of a pair waits here, -1 when none does. Separators leave it alone, so "7 8"
    // gives 0x78; a last digit without a partner is dropped.
    int high = -1;
    for (const char c : listing) {
        const int digit = value(c);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

// Starts full, with capacity empty lines, so the first Push already drops one.
LineQueue::LineQueue(std::uint32_t capacity) : lines(capacity), capacity(capacity)
{
}

void LineQueue::Push(const char *line)
{
    // Copied before the lock is taken, which keeps the allocation out of the locked part.
    std::string text(line);
    const std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(std::move(text));
    if (lines.size() > capacity)
        lines.pop_front();
}

} // namespace korvane

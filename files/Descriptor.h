#pragma once

// An open file descriptor that is closed when it goes out of scope.

#include <utility>

namespace korvane {

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        Reset(std::exchange(other.fd, -1));
        return *this;
    }

    int Get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }
    // Closes the descriptor held, if any, and holds newFd instead.
    void Reset(int newFd = -1);

private:
    int fd;
};

} // namespace korvane

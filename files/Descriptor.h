// SPDX-License-Identifier: MIT

#pragma once

// An open file that is closed when it goes out of scope.

#include <cstdint>
#include <utility>

namespace korvane {

// The platform's own handle to an open file, held whole: a file descriptor
// on POSIX, a HANDLE on Windows. Neither platform's valid handles include
// NoHandle: -1 is no descriptor, and INVALID_HANDLE_VALUE on Windows.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle NoHandle = -1;

class Descriptor
{
public:
    explicit Descriptor(NativeHandle handle = NoHandle) : handle(handle) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor &&other) noexcept : handle(std::exchange(other.handle, NoHandle)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        Reset(std::exchange(other.handle, NoHandle));
        return *this;
    }

    NativeHandle Get() const { return handle; }
    explicit operator bool() const { return handle != NoHandle; }
    // Closes the file held, if any, and holds newHandle instead.
    void Reset(NativeHandle newHandle = NoHandle);

private:
    NativeHandle handle;
};

} // namespace korvane

// SPDX-License-Identifier: MIT

#pragma once

// The floors that the benchmarks compare the program's work with: the least
// code that gives the same result, built as the program's own libraries are
// (a library of its own, the same flags), so that a ratio measures the work
// and not where the code was compiled.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace korvane {

// The file at path read into one buffer of its size.
std::string ReadWholeFile(const char *path);

// content written to a new file beside path, synced, and renamed over path,
// with the folder synced after it. False on any error.
bool SaveWholeFile(const char *path, const std::string &content);

// The listing of length bytes: two hex digits and ", " for each.
std::string HexText(const unsigned char *data, std::size_t length);

// The bytes of a listing of hex digit pairs ("78, 9C, ..."), whatever
// separates them.
std::vector<unsigned char> HexBytes(const std::string &listing);

// A queue of lines of at most capacity, under a lock: the log window's sink
// without the program's own lock and entry.
class LineQueue
{
public:
    explicit LineQueue(std::uint32_t capacity);
    void Push(const char *line);

private:
    std::mutex mutex;
    std::deque<std::string> lines;
    std::uint32_t capacity;
};

} // namespace korvane

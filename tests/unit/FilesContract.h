// SPDX-License-Identifier: MIT

#pragma once

// What each platform's file tests (test_files_unix.cpp,
// test_files_win.cpp) give the tests of the contract that the file code
// keeps on both (test_files.cpp): the platform's odd things at a file's
// place, other writers and lock holders, and a full disk.

#include "files/FilePath.h"
#include "tests/unit/FilesTestFolder.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace korvane {

// Something at a file's place that is not a regular file of the user's own.
struct OddFile
{
    const char *name;
    // Puts the odd thing into folder; false when this system cannot make it.
    bool (*make)(const TestFolder &folder);
    const char *place; // the name of the program's file there
};

// The odd things of this platform.
const std::vector<OddFile> &OddFiles();

// What is at path, to tell that it stayed as it was: its kind, size and,
// for a link, its target.
std::string Describe(const FilePath &path);

// How many files (descriptors, handles) the test program holds open.
std::size_t OpenFiles();

// Runs check, which returns 0 when every check held and otherwise the
// number of the one that failed; -1 when it had not ended within seconds
// (opening a FIFO, say, can wait for ever).
int WithinSeconds(int seconds, const std::function<int()> &check);

// Runs write(0) ... write(writers - 1) at once, each as a program of its own
// appends: with its own descriptors. The number of them that returned false.
int AtOnce(int writers, const std::function<bool(int writer)> &write);

// Another program holding the lock of the log at path for as long as the
// result lives; empty when it could not take it.
std::shared_ptr<void> HoldLock(const FilePath &path);

// Whether a line goes in while another program holds the lock: POSIX locks
// bind only those who take them, and the line goes on without; a Windows
// lock on the file's bytes stops every write, and the line is refused.
extern const bool LinesPassAHeldLock;

// How many bytes of any file the full-disk tests have room for.
std::size_t RoomForFiles();

// Runs work where files have room for RoomForFiles() bytes at most, as a
// full disk leaves them: true when work reported that it failed.
bool FailsOnAFullDisk(const std::function<std::error_code()> &work);

// Makes the file at path one that nobody may write (read-only by intent),
// or writable again.
bool SetReadOnly(const FilePath &path, bool readOnly);

} // namespace korvane

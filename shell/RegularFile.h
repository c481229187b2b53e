#pragma once

// Opening the program's own files (settings and log) so that only regular
// files are ever read or written: a FIFO cannot block the program, and a
// device, socket or directory in a file's place is left alone.

#include <sys/types.h>

#include <cstddef>

// Opens path, following symbolic links, with the given O_* access flags.
// The open does not block, and the descriptor is kept only when it refers to
// a regular file. Returns the descriptor, or -1 with errno set (EINVAL for a
// file that is not regular).
int OpenRegularFile(const char *path, int flags);

// The same, but a missing file is created with mode (less the umask). A
// dangling symbolic link is not followed to create its target.
int OpenOrCreateRegularFile(const char *path, int flags, mode_t mode);

// Writes all of data at the descriptor's position, retrying short writes and
// interrupted calls. Returns false on any error.
bool WriteAll(int fd, const char *data, std::size_t length);

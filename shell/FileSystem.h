#pragma once

// Everything the program does with its own files (settings and log), in one
// place. Only regular files are ever read or written: a FIFO cannot block the
// program, and a device, socket or folder in a file's place is left alone.
// Paths are the system's bytes, as they were found; errors come back as
// values.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <system_error>

// Opens path, following symbolic links, with the given O_* access flags.
// The open does not block, and the descriptor is kept only when it refers to
// a regular file. Returns the descriptor, or -1 with errno set (EINVAL for a
// file that is not regular), as open() does.
int OpenRegularFile(const std::string &path, int flags);

// Writes all of data at the descriptor's position, retrying short writes and
// interrupted calls. Returns false on any error.
bool WriteAll(int fd, const char *data, std::size_t length);

// Reads the regular file at path into content. Errors: no_such_file_or_directory
// for a missing file (or a link to one), file_too_large above limit bytes,
// invalid_argument for anything but a regular file, or what the system said.
std::error_code ReadRegularFile(const std::string &path, std::size_t limit, std::string &content);

// Saves content as the file at path (a symbolic link's target), which must be
// a regular file or missing. The file ends either as it was or wholly new:
// it is replaced by a synced temporary file that keeps its owner, group and
// permissions, or, where a replacement would split hard links or lose the
// owner, written in place with the old bytes written back on failure. A file
// that nobody may write is read-only by intent and is not written; a file
// above limit bytes is not taken over.
std::error_code SaveFile(const std::string &path, const std::string &content, std::size_t limit);

// Appends one line (ending in "\n") to the regular file at path, creating it
// when missing. A line cut short before is ended first, so that this one
// starts on a line of its own; the line lands whole at the end or not at all.
std::error_code AppendLine(const std::string &path, const char *line, std::size_t length);

// Tries path as AppendLine would, creating it when missing, without writing.
std::error_code OpenForAppending(const std::string &path);

// Makes the folders above path that are missing, readable only by the user
// (as XDG asks).
std::error_code MakeParentFolders(const std::string &path);

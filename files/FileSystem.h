// SPDX-License-Identifier: MIT

#pragma once

// Everything the program does with its own files (settings and log), in one
// place. Paths are the system's bytes, as they were found; errors come back as
// values.
//
// Only the user's own files are ever read or written: a file is reached only
// through symbolic links of the effective user's own (or root's, which are the
// system's), and it and the folder holding it must belong to the effective
// user. A path is walked one name at a time by descriptor, so that nothing is
// looked up again by name after it was checked: every folder on the way is
// the user's own or root's, and one that others may write in is passed only
// when it is sticky, to what is the user's own or root's in it. There, a file
// with a second name (a hard link anyone may have made) is left alone too.
// Anything else at a file's place is left alone and taken for a missing file:
// another user's file, a FIFO (which cannot block the program), a device,
// socket or folder, and the files of pseudo file systems such as /proc, which
// look regular but store nothing.

#include "files/Descriptor.h"
#include "files/FilePath.h"

#include <cstddef>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace korvane {

// Any regular file opened for reading at any offset, such as an executable,
// following links. The open does not block; what is not a regular file is
// not kept. The program's own files go through the functions below.
class ReadOnlyFile
{
public:
    static std::optional<ReadOnlyFile> Open(const FilePath &path);

    // The size when the file was opened.
    std::uint64_t Size() const { return size; }
    // Copies length bytes at offset into out; false when they are not all there.
    bool ReadAt(std::uint64_t offset, std::size_t length, void *out) const;

private:
    ReadOnlyFile(Descriptor file, std::uint64_t size) : file(std::move(file)), size(size) {}

    Descriptor file;
    std::uint64_t size;
};

// How the system's text files end their lines: "\n" on POSIX, "\r\n" on
// Windows. The log's lines are stored so, and a new INI file is written so.
std::string_view SystemLineEnd();

// Reads the file at path into content. Errors: no_such_file_or_directory for
// a missing file (or a dangling link), file_too_large above limit bytes,
// invalid_argument for what is not a regular file, permission_denied for a
// file that is not the user's own, or what the system said.
std::error_code ReadRegularFile(const FilePath &path, std::size_t limit, std::string &content);

// Saves content as the file at path (a link's target), which must be missing
// or a regular file of the user's own. The file ends either as it was or
// wholly new: it is replaced by a synced temporary file that keeps its group,
// permissions and extended attributes (ACLs among them), or, where a
// replacement would split hard links or lose any of these, written in place
// with the old bytes written back on failure. A save cut short leaves no
// temporary file past the next save. A file that nobody may write is
// read-only by intent and is not written; a file above limit bytes is not
// taken over.
std::error_code SaveFile(const FilePath &path, const std::string &content, std::size_t limit);

// Appends one line (ending in "\n") to the file at path, creating it when
// missing. A line cut short before is ended first, so that this one starts on
// a line of its own; the line lands whole at the end or not at all, and
// several programs appending at once never cut one another's lines.
std::error_code AppendLine(const FilePath &path, const char *line, std::size_t length);

// The log file of a run, for one line after another at the cost of little
// more than the append itself: its folder is reached and checked once, when
// the path is set, and kept open while it is the same folder under that path
// (one replaced is noticed, and reached anew). Each line then opens the file
// in it, checks it and appends as AppendLine does, by the same rules: a file
// swapped for a link, a FIFO or another user's file between two lines is
// refused. Not for several threads at once.
class LogFile
{
public:
    LogFile();
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Sets the path (empty: none, which no_such_file_or_directory tells) and
    // tries the file as OpenForAppending does. The path stays set either
    // way, and each line tries it again.
    std::error_code SetPath(const FilePath &path);
    const FilePath &Path() const { return path; }

    // Appends one line (ending in "\n") as AppendLine does.
    std::error_code Append(const char *line, std::size_t length);

private:
    // What the platform keeps of the file between lines (LogFile_unix.cpp,
    // LogFile_win.cpp).
    struct Private;

    // The platform's part: finds the file's folder and keeps what it keeps
    // of it; forgets it; appends to the file at the path set, by way of
    // what was kept.
    std::error_code Reach_sys();
    void Forget_sys();
    std::error_code AppendReached_sys(const char *line, std::size_t length);

    FilePath path;
    std::unique_ptr<Private> d;
};

// Tries path as AppendLine would, creating it when missing, without writing.
std::error_code OpenForAppending(const FilePath &path);

// Makes the folders above path that are missing below root, readable only by
// the user (as XDG asks). root, an absolute folder that path lies in, must
// exist and be the user's own: it is never made. Each folder is made in the
// one before it and opened at once; every one on the way must be the user's
// own or root's.
std::error_code MakeParentFolders(const FilePath &path, const FilePath &root);

// Whether the absolute path names a folder that the user alone may change,
// reached by the same rules as the files, or lies below one (its last parts
// missing, a ".." in it refused): the user's own, and no one else may write
// in it, sticky or not. existing is then the leading part of path that
// exists.
std::error_code CheckOwnFolder(const FilePath &path, FilePath &existing);

// Whether a file at path could be kept there (read, saved, appended to) by
// the rules above, without making or writing anything: what is there is the
// user's own regular file, or nothing is, in a folder of the user's own or
// below one where the missing folders would be made.
std::error_code CheckPlace(const FilePath &path);

} // namespace korvane

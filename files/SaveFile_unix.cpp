// SPDX-License-Identifier: MIT
// The durable save: a file replaced whole by a synced new one, or written in
// place where a replacement would change what it is.

#include "files/FilePlace_unix.h"
#include "files/FileSystem.h"
#include "files/FileSystemPlatform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <dirent.h>
#include <unistd.h>

namespace korvane {

namespace {

// Writes all of data at the descriptor's position, retrying short writes and
// interrupted calls. False on any error.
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

// Writes content over the file's own bytes, for a file whose identity a
// replacement would change. Guaranteed: on success the file holds content,
// synced; when a write fails (a full disk) the old bytes are written back,
// which fit in the space the file already had. Only a crash during the write
// can leave the file part old, part new.
std::error_code WriteInPlace(const Place &place, const std::string &content, std::size_t limit)
{
    Descriptor file;
    if (const std::error_code error = OpenAt(place, O_RDWR, file))
        return error;
    std::string old;
    if (const std::error_code error = ReadUpTo_sys(file, limit + 1, old))
        return error;
    if (old.size() > limit)
        return Error(std::errc::file_too_large);
    const int fd = file.Get();
    if (lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, content.data(), content.size())
        && ftruncate(fd, off_t(content.size())) == 0 && fsync(fd) == 0)
        return {};
    const std::error_code error = LastError();
    if (lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, old.data(), old.size()))
        (void)(ftruncate(fd, off_t(old.size())) == 0 && fsync(fd) == 0);
    return error;
}

// The temporary names of a save of name: ".name.saving-" and six letters or
// digits, which no user would give a file of theirs.
std::string TemporaryPrefix(const std::string &name)
{
    return '.' + name + ".saving-";
}

bool IsTemporaryName(const std::string &candidate, const std::string &name)
{
    const std::string prefix = TemporaryPrefix(name);
    return candidate.size() == prefix.size() + 6 && candidate.compare(0, prefix.size(), prefix) == 0
           && std::all_of(candidate.begin() + std::ptrdiff_t(prefix.size()), candidate.end(),
                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string NewTemporaryName(const std::string &name)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string result = TemporaryPrefix(name);
    for (int i = 0; i < 6; ++i)
        result += letters[random() % (sizeof letters - 1)];
    return result;
}

// Whether name in the folder still names the file of that status.
bool StillNamed(int folder, const char *name, const struct stat &file)
{
    struct stat named;
    return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == file.st_dev
           && named.st_ino == file.st_ino;
}

bool StillNamed(int folder, const char *name, int fd)
{
    struct stat open;
    return fstat(fd, &open) == 0 && StillNamed(folder, name, open);
}

// Removes what saves of this file, cut short by a kill or a crash, left in its
// folder: the user's own regular files under the temporary names, nothing else.
// A running save holds a lock on its file from before it has a name until it
// has taken the file's place, so a file that can be locked is one that no save
// owns any longer; one that cannot is left to its owner.
void RemoveLeftovers(const Place &place)
{
    const int fd = openat(place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return;
    }
    while (const dirent *entry = readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, place.name))
            continue;
        struct stat status;
        if (fstatat(place.folder.Get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != geteuid())
            continue;
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Descriptor leftover(openat(place.folder.Get(), entry->d_name, O_RDONLY | flags));
        if (!leftover)
            leftover.Reset(openat(place.folder.Get(), entry->d_name, O_WRONLY | flags));
        if (leftover && flock(leftover.Get(), LOCK_EX | LOCK_NB) == 0
            && StillNamed(place.folder.Get(), entry->d_name, leftover.Get()))
            unlinkat(place.folder.Get(), entry->d_name, 0);
    }
    closedir(dir);
}

// Copies the extended attributes of the file at the place (ACLs among them)
// onto to. The security labels that the system gives every new file are its
// own. False when any cannot be copied.
bool CopyExtendedAttributes(const Place &place, const struct stat &old, int to)
{
    // Read through a descriptor of the file itself; one that only names it
    // (for a file the user may not read) is reached through /proc.
    Descriptor from(openat(place.folder.Get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    std::string self;
    if (!from) {
        from.Reset(openat(place.folder.Get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        self = "/proc/self/fd/" + std::to_string(from.Get());
    }
    struct stat status;
    if (!from || fstat(from.Get(), &status) != 0 || status.st_dev != old.st_dev || status.st_ino != old.st_ino)
        return false;
    const auto list = [&](char *names, std::size_t size) {
        return self.empty() ? flistxattr(from.Get(), names, size) : listxattr(self.c_str(), names, size);
    };
    const auto get = [&](const char *name, void *value, std::size_t size) {
        return self.empty() ? fgetxattr(from.Get(), name, value, size) : getxattr(self.c_str(), name, value, size);
    };
    ssize_t size = list(nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::string names(std::size_t(size), '\0');
    size = list(names.data(), names.size());
    if (size < 0)
        return false;
    names.resize(std::size_t(size));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        if (name.compare(0, 9, "security.") == 0)
            continue;
        const ssize_t length = get(name.c_str(), nullptr, 0);
        std::string value(std::size_t(std::max<ssize_t>(length, 0)), '\0');
        if (length < 0 || get(name.c_str(), value.data(), value.size()) != length
            || fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// A new file in the place's folder for a save, locked from before it has a
// name, so that no other save takes it for a leftover (the lock goes when
// the file is closed): unnamed (O_TMPFILE) where the file system has such
// files and unnamed is asked, else under a temporary name. unnamed then
// tells which it is.
std::error_code CreateTemporary(const Place &place, bool &unnamed, Descriptor &file, std::string &temporary)
{
    const int folder = place.folder.Get();
    // Created as any new file is: the umask or the folder's default ACL decides.
    file.Reset(unnamed ? openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1);
    for (int attempt = 0; !file && attempt < 100; ++attempt) {
        if (unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return LastError();
        unnamed = false;
        temporary = NewTemporaryName(place.name);
        file.Reset(openat(folder, temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file && errno != EEXIST)
            return LastError();
        // Another save's clean-up may have taken it in the moment before the
        // lock: then it is that one's to remove, and this save takes a new name.
        if (file && (flock(file.Get(), LOCK_EX | LOCK_NB) != 0 || !StillNamed(folder, temporary.c_str(), file.Get())))
            file.Reset();
    }
    if (!file)
        return LastError();
    if (unnamed && flock(file.Get(), LOCK_EX) != 0)
        return LastError();
    return {};
}

// How the new file took over what the old one had that a rename would lose.
enum class Takeover {
    Done,
    OldReplaced, // another save put a new file in its place since it was looked at
    NotPossible, // its group or extended attributes cannot be kept
    Failed,      // errno tells why
};

Takeover TakeOverOldFile(const Place &place, const struct stat &old, int fd)
{
    if (!StillNamed(place.folder.Get(), place.name.c_str(), old))
        return Takeover::OldReplaced;
    const bool kept =
        (old.st_gid == getegid() || fchown(fd, uid_t(-1), old.st_gid) == 0) && CopyExtendedAttributes(place, old, fd);
    if (!kept)
        return Takeover::NotPossible;
    return fchmod(fd, old.st_mode & 07777) == 0 ? Takeover::Done : Takeover::Failed;
}

// Names the unnamed file open at fd in the place's folder, for the moment
// of the rename only; false where there is no /proc to name it through, or
// a file system that will not.
bool NameUnnamed(const Place &place, int fd, std::string &temporary)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int linked = 0;
    do {
        temporary = NewTemporaryName(place.name);
        linked = linkat(AT_FDCWD, self.c_str(), place.folder.Get(), temporary.c_str(), AT_SYMLINK_FOLLOW);
    } while (linked != 0 && errno == EEXIST);
    return linked == 0;
}

// Replaces the file at the place (missing when old is null) by a new file in
// the same folder holding content, put in its place only after every byte is
// written and synced, so that the file ends either as it was or wholly new.
// The new file has no name until that moment where the system allows it
// (O_TMPFILE), so that a save cut short leaves nothing behind; elsewhere a
// temporary name is used, which the next save removes. Group, permissions and
// extended attributes are kept; where they cannot be, the content is written
// in place instead. (QSaveFile does not fit: its commit after a failed
// flush empties the file on a full disk.)
std::error_code ReplaceFile(const Place &place, const std::string &content, const struct stat *old, std::size_t limit,
                            bool unnamed = true)
{
    RemoveLeftovers(place);
    const int folder = place.folder.Get();
    Descriptor file;
    std::string temporary;
    if (const std::error_code error = CreateTemporary(place, unnamed, file, temporary))
        return error;
    const auto fail = [&] {
        const std::error_code error = LastError();
        file.Reset();
        if (!temporary.empty())
            unlinkat(folder, temporary.c_str(), 0);
        return error;
    };

    switch (old ? TakeOverOldFile(place, *old, file.Get()) : Takeover::Done) {
    case Takeover::Done:
        break;
    case Takeover::OldReplaced:
        // A save of what is there now.
        fail();
        return Error(std::errc::resource_unavailable_try_again);
    case Takeover::NotPossible:
        fail();
        return WriteInPlace(place, content, limit);
    case Takeover::Failed:
        return fail();
    }
    if (!WriteAll(file.Get(), content.data(), content.size()) || fsync(file.Get()) != 0)
        return fail();
    if (unnamed && !NameUnnamed(place, file.Get(), temporary)) {
        // A named file after all.
        file.Reset();
        return ReplaceFile(place, content, old, limit, false);
    }
    if (renameat(folder, temporary.c_str(), folder, place.name.c_str()) != 0) {
        // Removed under it by something else than a save: a new try.
        const bool vanished = errno == ENOENT;
        const std::error_code error = fail();
        return vanished ? Error(std::errc::resource_unavailable_try_again) : error;
    }
    file.Reset();
    // The rename itself reaches the disk with the folder.
    fsync(folder);
    return {};
}

// One save of content over what is at the place now.
std::error_code SaveOnce(const Place &place, const std::string &content, std::size_t limit)
{
    struct stat status;
    if (const std::error_code error = LookAt(place, status))
        return error == std::errc::no_such_file_or_directory ? ReplaceFile(place, content, nullptr, limit) : error;
    // Root may write any file, and the replacement would go through a
    // read-only file's protection: without write permission for anyone a
    // file is read-only by intent.
    if ((status.st_mode & 0222) == 0)
        return Error(std::errc::permission_denied);
    if (faccessat(place.folder.Get(), place.name.c_str(), W_OK, AT_EACCESS) != 0)
        return LastError();
    // A replacement would split a hard link from the file's other names.
    if (status.st_nlink > 1)
        return WriteInPlace(place, content, limit);
    return ReplaceFile(place, content, &status, limit);
}

} // namespace

std::error_code SaveOwnFile_sys(const FilePath &path, const std::string &content, std::size_t limit)
{
    Place place;
    if (const std::error_code error = FindPlace(path, place))
        return error;
    // Other copies saving the same file at once replace it under this one;
    // each try ends as soon as that is seen, before anything is written.
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        error = SaveOnce(place, content, limit);
        if (error != std::errc::resource_unavailable_try_again)
            break;
    }
    return error;
}

} // namespace korvane

#include "files/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <limits>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// How long a line waits for another program's lock on the log: 200 ms.
constexpr int LockTries = 40;
constexpr useconds_t LockRetryMicroseconds = 5000;

std::error_code LastError()
{
    return std::error_code(errno, std::generic_category());
}

std::error_code Error(std::errc code)
{
    return std::make_error_code(code);
}

// Root's links are the system's own (/home moved elsewhere, /proc/self).
bool TrustedLinkOwner(uid_t owner)
{
    return owner == geteuid() || owner == 0;
}

// Files of these report as regular, yet reading and writing them does
// something else than storing bytes.
bool OnPseudoFileSystem(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case NSFS_MAGIC:
        return true;
    default:
        return false;
    }
}

// Whether the folder is the user's private group's, as on systems that give
// every user a group of their own (and so make folders with mode 0775).
bool IsPrivateGroup(gid_t gid)
{
    if (gid != getegid())
        return false;
    long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(std::size_t(size > 0 ? size : 16384));
    group entry{};
    group *found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    std::vector<char> userBuffer(std::size_t(16384));
    passwd user{};
    passwd *me = nullptr;
    return (!found->gr_mem || !found->gr_mem[0])
           && getpwuid_r(geteuid(), &user, userBuffer.data(), userBuffer.size(), &me) == 0 && me
           && std::strcmp(me->pw_name, found->gr_name) == 0;
}

// Whether anyone but the user may add, remove or rename what the folder holds.
bool OthersMayWrite(const struct stat &folder)
{
    if (folder.st_mode & S_IWOTH)
        return true;
    return (folder.st_mode & S_IWGRP) && !IsPrivateGroup(folder.st_gid);
}

// A folder reached by a walk: held open (O_PATH), so that nothing found
// again by name can differ from what was checked.
struct WalkedFolder
{
    Descriptor fd;
    struct stat status;
    std::string name; // its name in the folder before it ("" for the start)
};

// Walks a path one name at a time, each opened relative to the folder
// before it and checked on its own descriptor, the way the system itself
// would resolve it, but by the rules for the user's files:
// - a symbolic link is followed only when it is the user's own or root's
//   (the system's: /home moved elsewhere, /proc/self); its target is
//   walked the same way, and a link to something missing is never followed
//   to create its target;
// - every folder on the way belongs to the user or root;
// - a folder that others may write in is passed only when it is sticky, and
//   then only to what belongs to the user or root in it, as the kernel's
//   fs.protected_regular has it;
// - ".." goes back to the folder walked before, never by name.
class Walker
{
public:
    // Starts at the file system's root for an absolute path, else at the
    // working folder.
    std::error_code Start(bool absolute)
    {
        folders.clear();
        return Push(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC), "");
    }

    // Walks the folders named by path from where the walk is. With make,
    // missing folders named by path itself (not by a link's target) are
    // made, readable only by the user, as XDG asks.
    std::error_code Enter(const std::string &path, bool make = false)
    {
        std::vector<Part> pending;
        Queue(pending, path, false);
        while (!pending.empty()) {
            const Part part = std::move(pending.back());
            pending.pop_back();
            if (part.name == ".")
                continue;
            if (part.name == "..") {
                if (folders.size() > 1)
                    folders.pop_back();
                continue;
            }
            Descriptor entry;
            struct stat status;
            if (std::error_code error = Look(part.name, entry, status)) {
                if (error != std::errc::no_such_file_or_directory || part.fromLink || !make)
                    return error;
                if (mkdirat(Top(), part.name.c_str(), 0700) != 0 && errno != EEXIST)
                    return LastError();
                if ((error = Look(part.name, entry, status)))
                    return error;
            }
            if (S_ISLNK(status.st_mode)) {
                std::string target;
                if (const std::error_code error = ReadLink(entry, target))
                    return error;
                if (const std::error_code error = target.front() == '/' ? Start(true) : std::error_code())
                    return error;
                Queue(pending, target, true);
                continue;
            }
            if (!S_ISDIR(status.st_mode))
                return Error(std::errc::not_a_directory);
            if (OthersMayWrite(status) && !(status.st_mode & S_ISVTX))
                return Error(std::errc::permission_denied);
            folders.push_back({std::move(entry), status, part.name});
        }
        return {};
    }

    // Follows the user's own links and root's at name, in the folder
    // reached, to their end: the walk then stands in the folder that holds
    // what is there, or would hold it, and finalName is its name there.
    // What is at the end is looked at later, by the caller. A link to
    // something missing gives no_such_file_or_directory.
    std::error_code Final(std::string name, std::string &finalName)
    {
        for (bool viaLink = false;; viaLink = true) {
            if (name.empty() || name == "." || name == "..")
                return Error(std::errc::is_a_directory);
            finalName = name;
            Descriptor entry;
            struct stat status;
            if (const std::error_code error = Look(name, entry, status))
                // A link to something missing is never followed to create it.
                return error == std::errc::no_such_file_or_directory && !viaLink ? std::error_code() : error;
            if (!S_ISLNK(status.st_mode))
                return {};
            std::string target;
            if (const std::error_code error = ReadLink(entry, target))
                return error;
            const auto slash = target.rfind('/');
            if (slash != std::string::npos) {
                if (std::error_code error = target.front() == '/' ? Start(true) : std::error_code())
                    return error;
                if (const std::error_code error = Enter(target.substr(0, slash)))
                    return error;
                target.erase(0, slash + 1);
            }
            name = target;
        }
    }

    int Top() const { return folders.back().fd.Get(); }
    const struct stat &TopStatus() const { return folders.back().status; }
    // Whether others may write in the folder reached (a sticky one, then).
    bool Shared() const { return OthersMayWrite(TopStatus()); }
    // The folder reached, as a path without links (for messages and roots).
    std::string Path() const
    {
        std::string path;
        for (std::size_t i = 1; i < folders.size(); ++i)
            path += '/' + folders[i].name;
        return path.empty() ? "/" : path;
    }

private:
    struct Part
    {
        std::string name;
        bool fromLink; // part of a link's target
    };

    static void Queue(std::vector<Part> &pending, const std::string &text, bool fromLink)
    {
        std::vector<Part> parts;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t slash = std::min(text.find('/', at), text.size());
            if (slash > at)
                parts.push_back({text.substr(at, slash - at), fromLink});
            at = slash + 1;
        }
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    }

    std::error_code Push(int fd, const std::string &name)
    {
        WalkedFolder folder{Descriptor(fd), {}, name};
        if (!folder.fd || fstat(folder.fd.Get(), &folder.status) != 0)
            return LastError();
        folders.push_back(std::move(folder));
        return {};
    }

    // Opens what lies at name in the folder reached, without following it,
    // and checks whose it is.
    std::error_code Look(const std::string &name, Descriptor &entry, struct stat &status)
    {
        entry.Reset(openat(Top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry || fstat(entry.Get(), &status) != 0)
            return LastError();
        const bool trusted = TrustedLinkOwner(status.st_uid);
        // In a sticky folder that others may write in, only what is the
        // user's own or root's stays put; elsewhere only links are judged
        // by their owner here, and folders by the walk.
        if ((Shared() || S_ISLNK(status.st_mode) || S_ISDIR(status.st_mode)) && !trusted)
            return Error(std::errc::permission_denied);
        return {};
    }

    std::error_code ReadLink(const Descriptor &link, std::string &target)
    {
        if (++links > 40)
            return Error(std::errc::too_many_symbolic_link_levels);
        char buffer[PATH_MAX];
        const ssize_t length = readlinkat(link.Get(), "", buffer, sizeof buffer);
        if (length < 0)
            return LastError();
        if (length == 0)
            return Error(std::errc::no_such_file_or_directory);
        if (std::size_t(length) >= sizeof buffer)
            return Error(std::errc::filename_too_long);
        target.assign(buffer, std::size_t(length));
        return {};
    }

    std::vector<WalkedFolder> folders;
    int links = 0;
};

// Where a file is: the folder that holds it, open, and its name there. The
// folder is reached by the walk's rules and is the user's own.
struct Place
{
    Descriptor folder; // opened for reading: it may be synced and listed
    struct stat folderStatus;
    bool shared = false; // sticky, and others may write in it
    std::string folderPath;
    std::string name;
};

std::error_code FindPlace(const std::string &path, Place &place)
{
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    Walker walk;
    const auto slash = path.rfind('/');
    std::error_code error = walk.Start(path.front() == '/');
    if (!error && slash != std::string::npos)
        error = walk.Enter(path.substr(0, slash));
    if (!error)
        error = walk.Final(path.substr(slash == std::string::npos ? 0 : slash + 1), place.name);
    if (error)
        return error;
    place.folderStatus = walk.TopStatus();
    if (place.folderStatus.st_uid != geteuid())
        return Error(std::errc::permission_denied);
    place.shared = walk.Shared();
    place.folderPath = walk.Path();
    place.folder.Reset(openat(walk.Top(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder)
        return LastError();
    if (OnPseudoFileSystem(place.folder.Get()))
        return Error(std::errc::invalid_argument);
    return {};
}

// What lies at the place: nothing (no_such_file_or_directory), a regular file
// of the user's own (status filled), or something to leave alone.
std::error_code LookAt(const Place &place, struct stat &status)
{
    if (fstatat(place.folder.Get(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return LastError();
    if (!S_ISREG(status.st_mode))
        return Error(std::errc::invalid_argument);
    if (status.st_uid != geteuid())
        return Error(std::errc::permission_denied);
    // In a folder that others may write in, a second name of a file may have
    // been given by any of them, to a file of the user's they could not
    // write themselves.
    if (place.shared && status.st_nlink > 1)
        return Error(std::errc::permission_denied);
    return {};
}

// Opens the regular file at the place, following no link and never blocking;
// the descriptor is kept only for a regular file of the user's own that
// stores its bytes.
std::error_code OpenAt(const Place &place, int flags, Descriptor &file, mode_t mode = 0)
{
    struct stat status;
    // What is there is looked at before it is opened: opening a device or
    // a FIFO can do something of its own.
    if (const std::error_code error = (flags & O_CREAT) ? std::error_code() : LookAt(place, status))
        return error;
    file.Reset(
        openat(place.folder.Get(), place.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
    if (!file || fstat(file.Get(), &status) != 0)
        return LastError();
    std::error_code error;
    if (!S_ISREG(status.st_mode) || OnPseudoFileSystem(file.Get()))
        error = Error(std::errc::invalid_argument);
    else if (status.st_uid != geteuid() || (place.shared && status.st_nlink > 1))
        error = Error(std::errc::permission_denied);
    if (error) {
        file.Reset();
        return error;
    }
    // O_NONBLOCK means nothing for regular files, but clear it all the same.
    fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    return {};
}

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

// Reads at most limit bytes of fd into content. False on a read error.
bool ReadUpTo(int fd, std::size_t limit, std::string &content)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    // The size is a hint: a file may grow or shrink while it is read. Room
    // for the end-of-file read and for the lines that a save adds.
    const std::size_t expected = std::min<std::size_t>(std::size_t(std::max<off_t>(status.st_size, 0)), limit);
    content.reserve(expected + 4096);
    content.resize(std::min(limit, expected + 1));
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (filled >= limit)
                break;
            content.resize(std::min(limit, filled + 4096));
        }
        const ssize_t n = read(fd, content.data() + filled, content.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        filled += std::size_t(n);
    }
    content.resize(filled);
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
    if (!ReadUpTo(file.Get(), limit + 1, old))
        return LastError();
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

// Removes what saves of this file, cut short by a kill or a crash, left in its
// folder: the user's own regular files under the temporary names, nothing else.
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
        struct stat status;
        if (IsTemporaryName(entry->d_name, place.name)
            && fstatat(place.folder.Get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && status.st_uid == geteuid())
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
    std::string temporary;
    // Created as any new file is: the umask or the folder's default ACL decides.
    Descriptor file(unnamed ? openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1);
    for (int attempt = 0; !file && attempt < 100; ++attempt) {
        if (unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return LastError();
        unnamed = false;
        temporary = NewTemporaryName(place.name);
        file.Reset(openat(folder, temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file && errno != EEXIST)
            return LastError();
    }
    if (!file)
        return LastError();
    const auto fail = [&] {
        const std::error_code error = LastError();
        file.Reset();
        if (!temporary.empty())
            unlinkat(folder, temporary.c_str(), 0);
        return error;
    };

    if (old) {
        const bool kept = (old->st_gid == getegid() || fchown(file.Get(), uid_t(-1), old->st_gid) == 0)
                          && CopyExtendedAttributes(place, *old, file.Get());
        if (!kept) {
            fail();
            return WriteInPlace(place, content, limit);
        }
        if (fchmod(file.Get(), old->st_mode & 07777) != 0)
            return fail();
    }
    if (!WriteAll(file.Get(), content.data(), content.size()) || fsync(file.Get()) != 0)
        return fail();
    if (unnamed) {
        // Named for the moment of the rename only.
        const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
        int linked = 0;
        do {
            temporary = NewTemporaryName(place.name);
            linked = linkat(AT_FDCWD, self.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW);
        } while (linked != 0 && errno == EEXIST);
        if (linked != 0) {
            // No /proc to name it through, or a file system that will not: a
            // named file after all.
            file.Reset();
            return ReplaceFile(place, content, old, limit, false);
        }
    }
    if (renameat(folder, temporary.c_str(), folder, place.name.c_str()) != 0)
        return fail();
    file.Reset();
    // The rename itself reaches the disk with the folder.
    fsync(folder);
    return {};
}

// Opens the log file at path for appending, creating it when missing.
std::error_code OpenLogFile(const std::string &path, Descriptor &file)
{
    Place place;
    if (const std::error_code error = FindPlace(path, place))
        return error;
    // Twice at most: a file created between the two tries is opened by the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat status;
        std::error_code error = LookAt(place, status);
        if (!error) {
            // Read access lets a line look at the file's last byte; a file
            // that may only be written is still written.
            error = OpenAt(place, O_RDWR | O_APPEND, file);
            if (error == std::errc::permission_denied)
                error = OpenAt(place, O_WRONLY | O_APPEND, file);
            return error;
        }
        if (error != std::errc::no_such_file_or_directory)
            return error;
        error = OpenAt(place, O_CREAT | O_EXCL | O_RDWR | O_APPEND, file, 0666);
        if (error != std::errc::file_exists)
            return error;
    }
    return Error(std::errc::file_exists);
}

// Appends one line to the log file open at fd, once it is known to be the
// user's own regular file (with one name, in a shared folder).
std::error_code AppendTo(int fd, const char *line, std::size_t length, bool shared, LogFile::End *end = nullptr)
{
    // One writer at a time from looking at the last byte to the write (and
    // its taking back), however many programs share the file. The lock is
    // never waited for long: anyone who may read the file may hold it. Past
    // the bound (and where the file system has no locks) the line goes on
    // without: the one write still lands whole at the end, and only the
    // mending of a line cut short before could meet another's.
    int tries = 0;
    for (; flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR) && tries < LockTries; ++tries)
        usleep(LockRetryMicroseconds);
    const bool locked = tries < LockTries;
    // Looked at once the lock is held, when its size can no longer change.
    struct stat status;
    if (fstat(fd, &status) != 0)
        return LastError();
    if (!S_ISREG(status.st_mode))
        return Error(std::errc::invalid_argument);
    if (status.st_uid != geteuid() || (shared && status.st_nlink > 1))
        return Error(std::errc::permission_denied);
    // A line cut short before (by this run or an earlier one) is ended
    // first, so that this one starts on a line of its own.
    const bool endsWithOurLine = end && end->size == status.st_size && end->device == std::uint64_t(status.st_dev)
                                 && end->inode == std::uint64_t(status.st_ino);
    char last = '\n';
    if (!endsWithOurLine && status.st_size > 0 && pread(fd, &last, 1, status.st_size - 1) != 1)
        last = '\n';
    char newline = '\n';
    const iovec parts[] = {{&newline, last != '\n' ? 1u : 0u}, {const_cast<char *>(line), length}};
    const std::size_t total = parts[0].iov_len + length;
    // One write on an O_APPEND descriptor: the line lands whole at the end.
    // A short or failed write is taken back.
    const ssize_t written = writev(fd, parts, 2);
    if (written < 0)
        return LastError();
    if (std::size_t(written) < total) {
        // Should even that fail, the next line still starts on one of its own.
        if (written > 0 && ftruncate(fd, status.st_size) != 0)
            return LastError();
        return Error(std::errc::no_space_on_device);
    }
    // Without the lock, another line may have come between.
    if (end)
        *end = {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
                locked ? std::int64_t(status.st_size) + std::int64_t(total) : -1};
    return {};
}

} // namespace

void Descriptor::Reset(int newFd)
{
    if (fd >= 0)
        close(fd);
    fd = newFd;
}

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const FilePath &path)
{
    Descriptor file(path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status;
    if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    return ReadOnlyFile(std::move(file), std::uint64_t(std::max<off_t>(status.st_size, 0)));
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t length, void *out) const
{
    if (offset > std::uint64_t(std::numeric_limits<off_t>::max()))
        return false;
    auto *to = static_cast<char *>(out);
    while (length > 0) {
        const ssize_t n = pread(file.Get(), to, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        offset += std::uint64_t(n);
        length -= std::size_t(n);
    }
    return true;
}

std::string_view SystemLineEnd()
{
    return "\n";
}

std::error_code ReadRegularFile(const FilePath &path, std::size_t limit, std::string &content)
{
    content.clear();
    Place place;
    Descriptor file;
    if (std::error_code error = FindPlace(path, place); error || (error = OpenAt(place, O_RDONLY, file)))
        return error;
    if (!ReadUpTo(file.Get(), limit + 1, content)) {
        content.clear();
        return LastError();
    }
    if (content.size() > limit) {
        content.clear();
        return Error(std::errc::file_too_large);
    }
    return {};
}

std::error_code SaveFile(const FilePath &path, const std::string &content, std::size_t limit)
{
    if (content.size() > limit)
        return Error(std::errc::file_too_large);
    Place place;
    if (const std::error_code error = FindPlace(path, place))
        return error;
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

std::error_code AppendLine(const FilePath &path, const char *line, std::size_t length)
{
    // Opened and closed for each line, so that every line is on disk at once.
    Descriptor file;
    if (const std::error_code error = OpenLogFile(path, file))
        return error;
    return AppendTo(file.Get(), line, length, false);
}

std::error_code LogFile::SetPath(const FilePath &newPath)
{
    path = newPath;
    folder.Reset();
    // No file, as none can be opened under an empty name.
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    Descriptor file;
    if (const std::error_code error = OpenLogFile(path, file))
        return error;
    return Reach();
}

std::error_code LogFile::Reach()
{
    Place place;
    if (const std::error_code error = FindPlace(path, place)) {
        folder.Reset();
        return error;
    }
    folder = std::move(place.folder);
    folderPath = place.folderPath;
    folderDevice = place.folderStatus.st_dev;
    folderInode = place.folderStatus.st_ino;
    shared = place.shared;
    name = place.name;
    return {};
}

std::error_code LogFile::Append(const char *line, std::size_t length)
{
    if (path.empty())
        return {};
    // The folder kept is still the one under the path, or it is reached
    // anew, by the whole walk.
    struct stat status;
    if (!folder || stat(folderPath.c_str(), &status) != 0 || status.st_dev != folderDevice
        || status.st_ino != folderInode) {
        if (const std::error_code error = Reach())
            return error;
    }
    // Nothing but the user's own regular file is written: the descriptor is
    // checked before anything goes to it. Opening a FIFO that someone put
    // there does nothing, and never blocks.
    constexpr int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    Descriptor file(openat(folder.Get(), name.c_str(), flags));
    if (!file && errno == EACCES)
        file.Reset(openat(folder.Get(), name.c_str(), (flags & ~O_RDWR) | O_WRONLY));
    if (!file && errno == ENOENT)
        file.Reset(openat(folder.Get(), name.c_str(), flags | O_CREAT | O_EXCL, 0666));
    if (!file)
        return LastError();
    return AppendTo(file.Get(), line, length, shared, &end);
}

std::error_code OpenForAppending(const FilePath &path)
{
    Descriptor file;
    return OpenLogFile(path, file);
}

std::error_code MakeParentFolders(const FilePath &path, const FilePath &root)
{
    if (root.empty() || root.front() != '/' || path.size() <= root.size() || path.compare(0, root.size(), root) != 0
        || (root.back() != '/' && path[root.size()] != '/'))
        return Error(std::errc::invalid_argument);
    // The root is never made, and must be the user's own.
    Walker walk;
    if (std::error_code error = walk.Start(true); error || (error = walk.Enter(root)))
        return error;
    if (walk.TopStatus().st_uid != geteuid())
        return Error(std::errc::permission_denied);
    // The folders between the root and the file's name, each made in the
    // one before it and opened at once, without a look-up by name between.
    std::string between = path.substr(root.size());
    between.erase(std::min(between.rfind('/'), between.size()));
    if (std::error_code error = walk.Enter(between, true))
        return error;
    if (walk.TopStatus().st_uid != geteuid())
        return Error(std::errc::permission_denied);
    return {};
}

std::error_code CheckOwnFolder(const FilePath &path, FilePath &existing)
{
    if (path.empty() || path.front() != '/')
        return Error(std::errc::invalid_argument);
    Walker walk;
    if (const std::error_code error = walk.Start(true))
        return error;
    // ".." would be walked as text by whoever makes the missing folders.
    if (("/" + path + "/").find("/../") != std::string::npos)
        return Error(std::errc::invalid_argument);
    // Walked part by part, to learn where the missing ones begin.
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at + 1), path.size());
        const std::string part = path.substr(at, end - at);
        if (const std::error_code error = walk.Enter(part)) {
            if (error != std::errc::no_such_file_or_directory)
                return error;
            break;
        }
        at = end;
    }
    if (walk.TopStatus().st_uid != geteuid() || OthersMayWrite(walk.TopStatus()))
        return Error(std::errc::permission_denied);
    existing = at == 0 ? "/" : path.substr(0, at);
    return {};
}

std::error_code CheckPlace(const FilePath &path)
{
    Place place;
    std::error_code error = FindPlace(path, place);
    // Folders that are missing are made before the first write, by the rules
    // of MakeParentFolders.
    if (error == std::errc::no_such_file_or_directory) {
        FilePath existing;
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? error : CheckOwnFolder(path.substr(0, slash), existing);
    }
    struct stat status;
    if (!error && (error = LookAt(place, status)) == std::errc::no_such_file_or_directory)
        return {};
    return error;
}

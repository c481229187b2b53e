// SPDX-License-Identifier: MIT
// The walk: a path is reached one name at a time by descriptor, by the rules
// for the user's own files, and the folders below a root are made or checked
// the same way.

#include "files/FilePlace_unix.h"
#include "files/FileSystem.h"
#include "files/FileSystemPlatform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <endian.h>
#include <linux/magic.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace korvane {

namespace {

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

// Whether a user other than the effective one has gid as their main group.
bool AnotherUserHasMainGroup(gid_t gid)
{
    static std::mutex lock; // setpwent and getpwent_r share one list
    const std::lock_guard<std::mutex> held(lock);
    std::vector<char> buffer(std::size_t(16384));
    passwd entry{};
    passwd *found = nullptr;
    bool another = false;
    int status = 0;
    setpwent();
    while (!another && (status = getpwent_r(&entry, buffer.data(), buffer.size(), &found)) == 0 && found)
        another = found->pw_gid == gid && found->pw_uid != geteuid();
    endpwent();
    // A list that could not be read to its end may hold one.
    return another || (status != 0 && status != ENOENT);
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
    if ((found->gr_mem && found->gr_mem[0])
        || getpwuid_r(geteuid(), &user, userBuffer.data(), userBuffer.size(), &me) != 0 || !me
        || std::strcmp(me->pw_name, found->gr_name) != 0)
        return false;
    // The member list leaves out the users whose main group it is.
    return !AnotherUserHasMainGroup(gid);
}

// The access ACL of the file open (O_PATH) as fd, in the kernel's xattr form;
// empty when it has none beyond its mode. False when it cannot be read, which
// counts as shared.
bool ReadAccessAcl(int fd, std::string &acl)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = getxattr(self.c_str(), "system.posix_acl_access", nullptr, 0);
        if (size < 0 && errno == ENOENT) {
            // No /proc to name it through: a folder is opened again from itself.
            const Descriptor readable(openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!readable)
                return false;
            acl.resize(65536);
            size = fgetxattr(readable.Get(), "system.posix_acl_access", acl.data(), acl.size());
            acl.resize(std::size_t(std::max<ssize_t>(size, 0)));
            return size >= 0 || errno == ENODATA || errno == ENOTSUP;
        }
        if (size < 0) {
            acl.clear();
            return errno == ENODATA || errno == ENOTSUP;
        }
        acl.resize(std::size_t(size));
        size = getxattr(self.c_str(), "system.posix_acl_access", acl.data(), acl.size());
        if (size >= 0) {
            acl.resize(std::size_t(size));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// Whether anyone but the user may add, remove or rename what the folder open
// as fd holds, by its mode and its ACL alike: another user or a group of
// several named with write permission under the mask.
bool OthersMayWrite(int fd, const struct stat &folder)
{
    if (folder.st_mode & S_IWOTH)
        return true;
    std::string acl;
    if (!ReadAccessAcl(fd, acl))
        return true;
    if (acl.empty())
        return (folder.st_mode & S_IWGRP) && !IsPrivateGroup(folder.st_gid);
    posix_acl_xattr_header header;
    if (acl.size() < sizeof header || (acl.size() - sizeof header) % sizeof(posix_acl_xattr_entry) != 0)
        return true;
    std::memcpy(&header, acl.data(), sizeof header);
    if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION)
        return true;
    std::vector<posix_acl_xattr_entry> entries((acl.size() - sizeof header) / sizeof(posix_acl_xattr_entry));
    std::memcpy(entries.data(), acl.data() + sizeof header, acl.size() - sizeof header);
    unsigned mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    for (const posix_acl_xattr_entry &entry : entries)
        if (le16toh(entry.e_tag) == ACL_MASK)
            mask = le16toh(entry.e_perm);
    for (const posix_acl_xattr_entry &entry : entries) {
        const unsigned id = le32toh(entry.e_id);
        const bool writes = le16toh(entry.e_perm) & ACL_WRITE;
        switch (le16toh(entry.e_tag)) {
        case ACL_USER:
            if (writes && (mask & ACL_WRITE) && id != geteuid())
                return true;
            break;
        case ACL_GROUP:
            if (writes && (mask & ACL_WRITE) && !IsPrivateGroup(gid_t(id)))
                return true;
            break;
        case ACL_GROUP_OBJ:
            if (writes && (mask & ACL_WRITE) && !IsPrivateGroup(folder.st_gid))
                return true;
            break;
        case ACL_OTHER:
            if (writes)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// A folder reached by a walk: held open (O_PATH), so that nothing found
// again by name can differ from what was checked.
struct WalkedFolder
{
    Descriptor fd;
    struct stat status;
    std::string name;    // its name in the folder before it ("" for the start)
    bool shared = false; // others may write in it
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
            const bool shared = OthersMayWrite(entry.Get(), status);
            if (shared && !(status.st_mode & S_ISVTX))
                return Error(std::errc::permission_denied);
            folders.push_back({std::move(entry), status, part.name, shared});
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
    bool Shared() const { return folders.back().shared; }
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
        folder.shared = OthersMayWrite(folder.fd.Get(), folder.status);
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

} // namespace

std::error_code LastError()
{
    return std::error_code(errno, std::generic_category());
}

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

std::error_code NotRegularFile(mode_t mode)
{
    return Error(S_ISDIR(mode) ? std::errc::is_a_directory : std::errc::invalid_argument);
}

std::error_code LookAt(const Place &place, struct stat &status)
{
    if (fstatat(place.folder.Get(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return LastError();
    if (!S_ISREG(status.st_mode))
        return NotRegularFile(status.st_mode);
    if (status.st_uid != geteuid())
        return Error(std::errc::permission_denied);
    // In a folder that others may write in, a second name of a file may have
    // been given by any of them, to a file of the user's they could not
    // write themselves.
    if (place.shared && status.st_nlink > 1)
        return Error(std::errc::permission_denied);
    return {};
}

std::error_code OpenAt(const Place &place, int flags, Descriptor &file, mode_t mode)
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
    if (!S_ISREG(status.st_mode))
        error = NotRegularFile(status.st_mode);
    else if (OnPseudoFileSystem(file.Get()))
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
    if (NamesParentFolder(path))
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
    if (walk.TopStatus().st_uid != geteuid() || walk.Shared())
        return Error(std::errc::permission_denied);
    existing = at == 0 ? "/" : path.substr(0, at);
    return {};
}

std::error_code TrustedPath(const std::string &path, bool file, std::string &resolved)
{
    if (path.empty() || path.front() != '/' || NamesParentFolder(path))
        return Error(std::errc::invalid_argument);
    Walker walk;
    std::string name;
    std::error_code error = walk.Start(true);
    if (!error && !file)
        error = walk.Enter(path);
    if (!error && file) {
        const auto slash = path.rfind('/');
        if (!(error = walk.Enter(path.substr(0, slash))))
            error = walk.Final(path.substr(slash + 1), name);
    }
    if (error)
        return error;
    struct stat status = walk.TopStatus();
    bool othersMayWrite = walk.Shared();
    if (file) {
        const Descriptor found(openat(walk.Top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!found || fstat(found.Get(), &status) != 0)
            return LastError();
        if (!S_ISREG(status.st_mode))
            return NotRegularFile(status.st_mode);
        othersMayWrite = OthersMayWrite(found.Get(), status);
    }
    // A second name in a folder that others may write in may be anyone's.
    if (!TrustedLinkOwner(status.st_uid) || othersMayWrite || (file && walk.Shared() && status.st_nlink > 1))
        return Error(std::errc::permission_denied);
    resolved = file ? (walk.Path() == "/" ? "" : walk.Path()) + '/' + name : walk.Path();
    return {};
}

std::error_code CheckPlace(const FilePath &path)
{
    Place place;
    std::error_code error = FindPlace(path, place);
    // Folders that are missing are made before the first write, by the rules
    // of MakeParentFolders.
    if (error == std::errc::no_such_file_or_directory) {
        const auto slash = path.rfind('/');
        if (slash == std::string::npos)
            return error;
        const FilePath folder = path.substr(0, slash);
        FilePath existing;
        if ((error = CheckOwnFolder(folder, existing)))
            return error;
        // With its folder all there, what is missing is a link's target: a
        // link that the save would refuse to follow.
        return existing == folder ? Error(std::errc::no_such_file_or_directory) : std::error_code();
    }
    struct stat status;
    if (!error && (error = LookAt(place, status)) == std::errc::no_such_file_or_directory)
        return {};
    return error;
}

} // namespace korvane

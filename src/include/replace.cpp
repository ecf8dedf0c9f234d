#include "replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "filesystem_quirks.h"

// ---- names -----------------------------------------------------------------------------

// The file that `target` finally names: links followed, so that they stay links. A
// target that does not exist yet is created under its own name.
static std::string resolve(const std::string &target) {
    char resolved[PATH_MAX];
    return realpath(target.c_str(), resolved) ? resolved : target;
}

static std::string directory_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// New files are hidden beside the target as ".NAME.new-" and six random letters.
static const size_t SUFFIX_LENGTH = 6;

static std::string hidden_prefix(const std::string &path) {
    return "." + path.substr(path.rfind('/') + 1) + ".new-";
}

static std::string random_suffix() {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[SUFFIX_LENGTH];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        // Without the kernel's randomness any spread will do: O_EXCL catches a clash.
        static unsigned long state = getpid() ^ (unsigned long)time(nullptr) << 20;
        for (unsigned char &byte : bytes) {
            state = state * 6364136223846793005ul + 1442695040888963407ul;
            byte = state >> 56;
        }
    }
    std::string suffix;
    for (unsigned char byte : bytes) suffix += LETTERS[byte % (sizeof LETTERS - 1)];
    return suffix;
}

static std::string hidden_name(const std::string &path) {
    return path.substr(0, path.rfind('/') + 1) + hidden_prefix(path) + random_suffix();
}

// A named new file that is not in place yet, removed if the process ends before. A kill
// cannot be caught: what it leaves is removed by the next run that holds the turn.
static std::string UNFINISHED;

static void remove_unfinished() {
    if (!UNFINISHED.empty()) unlink(UNFINISHED.c_str());
}

static void remember_unfinished(const std::string &name) {
    static bool registered = atexit(remove_unfinished) == 0;
    (void)registered;
    UNFINISHED = name;
}

// ---- taking turns ----------------------------------------------------------------------

static bool is_leftover(std::string_view name, std::string_view prefix) {
    return name.size() == prefix.size() + SUFFIX_LENGTH && name.substr(0, prefix.size()) == prefix;
}

// Only the process holding the turn can be between creating a new file and putting it in
// place, so any other new file of the target is what a killed run left behind.
static void remove_leftovers(int directory, const std::string &path) {
    DIR *dir = fdopendir(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return;
    std::string prefix = hidden_prefix(path);
    std::vector<std::string> leftovers;
    while (dirent *entry = readdir(dir))
        if (is_leftover(entry->d_name, prefix)) leftovers.push_back(entry->d_name);
    closedir(dir);
    for (const std::string &name : leftovers) {
        struct stat st;
        if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlinkat(directory, name.c_str(), 0);
    }
}

file_turn take_turn(const std::string &target) {
    file_turn turn;
    turn.path = resolve(target);
    unique_fd directory(open(directory_of(turn.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return turn;
    int locked;
    do locked = flock(directory.fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) return turn;
    turn.directory = std::move(directory);
    remove_leftovers(turn.directory.fd, turn.path);
    return turn;
}

// ---- the identity of the game's file ---------------------------------------------------

static bool is_member_of(gid_t gid) {
    if (getegid() == gid) return true;
    int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? count : 0);
    count = getgroups(groups.size(), groups.data());
    return count > 0 && std::find(groups.begin(), groups.begin() + count, gid) != groups.end();
}

// A new file can stand in for the old one only when it can get the same owner and group,
// and when no other name leads to the old file: a second hard link would keep the old
// text. Careful editors decide the same way. On a disk that gives every file the mounting
// user and one mode, a new file gets the old one's owner and group without being given
// them: there the new file itself shows whether it can (take_identity), and a rewrite in
// place, which such disks through FUSE handle worst, is left for when it cannot.
static bool new_file_keeps_identity(const struct stat &old, const std::string &path) {
    bool root = geteuid() == 0;
    if (old.st_nlink != 1) return false;
    if (root || (old.st_uid == geteuid() && is_member_of(old.st_gid))) return true;
    return may_fix_modes(path.c_str());
}

// Reads a list or value whose size has to be asked first; false on failure.
template <typename Read> static bool read_sized(Read read, std::vector<char> &out) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        ssize_t size = read(nullptr, 0);
        if (size < 0) return false;
        out.resize(size);
        if (size == 0) return true;
        size = read(out.data(), out.size());
        if (size >= 0) {
            out.resize(size);
            return true;
        }
        if (errno != ERANGE) return false; // ERANGE: it grew in between
    }
    return false;
}

static bool has_value(int fd, const char *name, const std::vector<char> &value) {
    std::vector<char> current;
    return read_sized([&](char *b, size_t n) { return fgetxattr(fd, name, b, n); }, current) &&
           current == value;
}

// Extended attributes carry access control lists, labels and the user's own notes. One
// that cannot be set is no reason to fail when the new file already has it, as a label
// given by the system on creation.
static bool copy_extended_attributes(const std::string &path, int fd) {
    std::vector<char> names;
    auto list = [&](char *b, size_t n) { return listxattr(path.c_str(), b, n); };
    if (!read_sized(list, names)) return errno == ENOTSUP;
    for (const char *name = names.data(); name < names.data() + names.size();
         name += strlen(name) + 1) {
        std::vector<char> value;
        auto get = [&](char *b, size_t n) { return getxattr(path.c_str(), name, b, n); };
        if (!read_sized(get, value)) return false;
        if (fsetxattr(fd, name, value.data(), value.size(), 0) != 0 && !has_value(fd, name, value))
            return false;
    }
    return true;
}

static bool has_owner_and_mode_of(int fd, const struct stat &old) {
    struct stat now;
    return fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

// The owner first: a change of owner clears the set-id bits; the attributes last, since
// an access control list sets the group's permission bits of the mode. Owner and mode are
// judged by what the new file ends with, not by what the calls answer: a Windows disk
// mounted for the user refuses both or ignores them (fusefat has neither, exfat-fuse
// refuses a change of group alone, ntfs-3g accepts a mode and keeps its own), while its
// every file already has the owner, group and mode that the old one has.
static bool take_identity(int fd, const std::string &path, const struct stat &old) {
    uid_t owner = geteuid() == 0 ? old.st_uid : uid_t(-1);
    int ignored = fchown(fd, owner, old.st_gid);
    ignored = fchmod(fd, old.st_mode & 07777);
    (void)ignored;
    return has_owner_and_mode_of(fd, old) && copy_extended_attributes(path, fd);
}

static bool is_private_group(const struct stat &st) {
    const passwd *owner = getpwuid(st.st_uid);
    if (!owner || owner->pw_gid != st.st_gid) return false;
    const group *entry = getgrgid(st.st_gid);
    if (!entry) return false;
    for (char **member = entry->gr_mem; *member; ++member)
        if (strcmp(*member, owner->pw_name) != 0) return false;
    return true;
}

bool only_owner_may_write(const struct stat &st) {
    if (st.st_mode & S_IWOTH) return false;
    return !(st.st_mode & S_IWGRP) || is_private_group(st);
}

// ---- the new file ----------------------------------------------------------------------

static bool refuses_new_files(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// The file that will take the target's place: unnamed where the filesystem allows, so
// that nothing is left if the process ends before it is complete; else under a hidden
// name beside the target. Returns 0, or the error.
static int create_new_file(const std::string &path, mode_t mode, replacement &next) {
    next.fd = unique_fd(open(directory_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (next.fd) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hidden_name(path);
        next.fd = unique_fd(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (next.fd) {
            next.name = name;
            remember_unfinished(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

static void discard(replacement &next) {
    next.fd = unique_fd();
    if (next.name.empty()) return;
    unlink(next.name.c_str());
    next.name.clear();
    UNFINISHED.clear();
}

replacement prepare_replacement(const file_turn &turn) {
    replacement next;
    struct stat old;
    bool exists = stat(turn.path.c_str(), &old) == 0;
    if (exists && faccessat(AT_FDCWD, turn.path.c_str(), W_OK, AT_EACCESS) != 0) return next;
    next.how = replacement::way::in_place;
    if (exists && !new_file_keeps_identity(old, turn.path)) return next;

    // A new file is private until it has the old one's owner and mode; a file that did
    // not exist gets the mode that the umask gives.
    int error = create_new_file(turn.path, exists ? 0600 : 0666, next);
    if (error) {
        if (!exists || !refuses_new_files(error)) next.how = replacement::way::refused;
        return next;
    }
    if (exists && !take_identity(next.fd.fd, turn.path, old)) {
        discard(next);
        return next;
    }
    next.how = replacement::way::new_file;
    return next;
}

// Writing to disk starts after every stretch of this size, so that the final flush has
// little left to wait for.
static const off_t WRITE_BEHIND = 8 << 20;

void write_replacement(replacement &next, const char *data, size_t size) {
    if (next.how != replacement::way::new_file || next.failed) return;
    if (!write_all(next.fd.fd, data, size)) {
        next.failed = true;
        return;
    }
    off_t end = next.written + size;
    if (end / WRITE_BEHIND != next.written / WRITE_BEHIND)
        sync_file_range(next.fd.fd, 0, end, SYNC_FILE_RANGE_WRITE);
    next.written = end;
}

// A filesystem that cannot flush to disk (EINVAL) has nothing more to do.
static bool flush_to_disk(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

// Makes the rename durable; the new text is already in place when this fails, so a
// failure here is no reason to report the replacement as failed.
static void flush_directory(const std::string &directory) {
    unique_fd dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) fsync(dir.fd);
}

// An unnamed file gets a hidden name for the moment before it takes the target's.
static bool give_hidden_name(replacement &next, const std::string &path) {
    std::string own = "/proc/self/fd/" + std::to_string(next.fd.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hidden_name(path);
        // Only a privileged process may link a descriptor itself; others go through /proc.
        if (linkat(next.fd.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             linkat(AT_FDCWD, own.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            next.name = name;
            remember_unfinished(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

static replace_result put_new_file_in_place(replacement &next, const std::string &path) {
    if (next.failed || !flush_to_disk(next.fd.fd)) return replace_result::cannot_write;
    if (next.name.empty() && !give_hidden_name(next, path)) return replace_result::cannot_write;
    if (!close_checked(next.fd) || rename(next.name.c_str(), path.c_str()) != 0)
        return replace_result::cannot_write;
    next.name.clear();
    UNFINISHED.clear();
    flush_directory(directory_of(path));
    return replace_result::replaced;
}

// ---- the rewrite in place --------------------------------------------------------------

static bool lacks_room(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Copies exactly the bytes [offset, offset + size) of `source` to the same place in
// `destination` through a buffer; a source that ends before is a read failure.
static replace_result copy_through_buffer(int source, int destination, off_t offset, off_t size) {
    const size_t CHUNK = 128 * 1024;
    std::vector<char> buffer(CHUNK);
    for (off_t end = offset + size; offset < end;) {
        size_t want = end - offset < off_t(CHUNK) ? size_t(end - offset) : CHUNK;
        ssize_t n;
        do n = pread(source, buffer.data(), want, offset);
        while (n < 0 && errno == EINTR);
        if (n <= 0) return replace_result::cannot_read;
        for (ssize_t done = 0, w; done < n; done += w) {
            w = pwrite(destination, buffer.data() + done, n - done, offset + done);
            if (w < 0 && errno == EINTR)
                w = 0;
            else if (w <= 0)
                return replace_result::cannot_write;
        }
        offset += n;
    }
    return replace_result::replaced;
}

// The same, inside the kernel where it can. An early end and errors that do not plainly
// mean a full disk are left to the buffered copy to sort out: some filesystems answer the
// in-kernel copy with nothing, and only the buffered copy can tell a failed read from a
// failed write.
static replace_result copy_range(int source, int destination, off_t offset, off_t size) {
    off_t in = offset, out = offset, end = offset + size;
    while (in < end) {
        ssize_t n = copy_file_range(source, &in, destination, &out, end - in, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && lacks_room(errno)) return replace_result::cannot_write;
        if (n <= 0) break;
    }
    return copy_through_buffer(source, destination, in, end - in);
}

// Makes sure that writing `size` bytes over the file cannot run out of room halfway.
// Where the filesystem cannot reserve room, the part beyond the old end is written
// first, and taken back when it does not fit.
static bool reserve_room(int fd, int source, off_t old_size, off_t size) {
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        int ignored = ftruncate(fd, old_size); // frees what was reserved beyond the end
        (void)ignored;
        return false;
    }
    if (size <= old_size) return true;
    if (copy_range(source, fd, old_size, size - old_size) == replace_result::replaced) return true;
    int ignored = ftruncate(fd, old_size);
    (void)ignored;
    return false;
}

// For a file that a new one cannot stand in for: rewritten where it stands. Not atomic,
// but with the room reserved first, a full disk leaves the old text whole.
static replace_result rewrite_in_place(const std::string &path, int source, off_t size) {
    unique_fd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.fd, &st) != 0) return replace_result::cannot_write;
    if (!reserve_room(fd.fd, source, st.st_size, size)) return replace_result::cannot_write;
    replace_result copied = copy_range(source, fd.fd, 0, size);
    if (copied != replace_result::replaced) return copied;
    // Flushed after its last write, the cut to the new size included.
    if (!cut_to_size(fd.fd, size) || !flush_to_disk(fd.fd) || !close_checked(fd))
        return replace_result::cannot_write;
    return replace_result::replaced;
}

replace_result finish_replacement(replacement &next, const file_turn &turn, int source,
                                  off_t size) {
    switch (next.how) {
    case replacement::way::refused:
        return replace_result::cannot_write;
    case replacement::way::in_place:
        return rewrite_in_place(turn.path, source, size);
    case replacement::way::new_file:
        break;
    }
    replace_result result = put_new_file_in_place(next, turn.path);
    if (result != replace_result::replaced) discard(next);
    return result;
}

void abandon_replacement(replacement &next) { discard(next); }

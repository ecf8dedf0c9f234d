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

#include "ending_signals.h"
#include "filesystem_quirks.h"

// ---- names -----------------------------------------------------------------------------

file_place entry_place(const std::string &path, int at) {
    size_t slash = path.rfind('/');
    std::string in = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    unique_fd directory(openat(at, in.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return file_place();
    return {std::move(directory), name};
}

file_place locate_file(std::string target) {
    file_place place;
    int at = AT_FDCWD;
    for (int hop = 0; hop < 40; ++hop) {
        place = entry_place(target, at);
        if (!place.directory) return file_place();
        at = place.directory.fd;
        struct stat st;
        char link[PATH_MAX];
        ssize_t length = -1;
        if (fstatat(at, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            length = readlinkat(at, place.name.c_str(), link, sizeof link);
        if (length < 0) return place;
        target.assign(link, length);
    }
    return file_place();
}

// New files are hidden beside the target as ".NAME.new-" and six random letters.
static const size_t SUFFIX_LENGTH = 6;

static std::string hidden_prefix(const std::string &name) { return "." + name + ".new-"; }

// Without the kernel's randomness any spread will do: O_EXCL catches a clash, and the
// names tried one after the other differ.
struct name_spread {
    unsigned long state;
    name_spread() {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        state = getpid() ^ (unsigned long)time(nullptr) << 20 ^ (unsigned long)now.tv_nsec << 32;
    }
};

static std::string random_suffix(name_spread &spread) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[SUFFIX_LENGTH];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        for (unsigned char &byte : bytes) {
            spread.state = spread.state * 6364136223846793005ul + 1442695040888963407ul;
            byte = spread.state >> 56;
        }
    }
    std::string suffix;
    for (unsigned char byte : bytes) suffix += LETTERS[byte % (sizeof LETTERS - 1)];
    return suffix;
}

static std::string hidden_name(const std::string &name, name_spread &spread) {
    return hidden_prefix(name) + random_suffix(spread);
}

// A named new file that is not in place yet, in the directory of the turn that holds it,
// removed if the process ends before. A kill cannot be caught: what it leaves is removed
// by the next run that holds the turn.
static std::string UNFINISHED;
static int UNFINISHED_DIRECTORY = -1;

static void remove_unfinished() {
    if (!UNFINISHED.empty()) unlinkat(UNFINISHED_DIRECTORY, UNFINISHED.c_str(), 0);
}

static void remember_unfinished(int directory, const std::string &name) {
    static bool registered = atexit(remove_unfinished) == 0;
    (void)registered;
    UNFINISHED_DIRECTORY = directory;
    UNFINISHED = name;
}

// ---- taking turns ----------------------------------------------------------------------

static bool is_leftover(std::string_view name, std::string_view prefix) {
    return name.size() == prefix.size() + SUFFIX_LENGTH && name.substr(0, prefix.size()) == prefix;
}

// Only the process holding the turn can be between creating a new file and putting it in
// place, so any other new file of the target is what a killed run left behind.
static void remove_leftovers(int directory, const std::string &name) {
    DIR *dir = fdopendir(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return;
    std::string prefix = hidden_prefix(name);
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

static bool lock(int fd) {
    int locked;
    do locked = flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    return locked == 0;
}

static bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Other programs may lock the game file too, the game among them, maybe for as long as it
// runs: the file's lock is waited for this long, far longer than any pick holds it, and
// then the pick goes on under the directory's lock alone rather than hang.
static const int FILE_LOCK_PATIENCE_MS = 20000;

static bool lock_with_patience(int fd) {
    for (int waited = 0; waited < FILE_LOCK_PATIENCE_MS; waited += 10) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        usleep(10000);
    }
    return false;
}

// The file's own lock, taken after the directory's. A pick through another name of the
// file may have put a new file in place while this one waited: then the name leads
// elsewhere, and the lock is taken on the file that bears it now.
static void lock_file(file_turn &turn) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        unique_fd file(open_regular_file(turn.directory.fd, turn.name.c_str()));
        struct stat held, named;
        if (!file || fstat(file.fd, &held) != 0 || !lock_with_patience(file.fd)) return;
        if (fstatat(turn.directory.fd, turn.name.c_str(), &named, 0) == 0 &&
            same_file(held, named)) {
            turn.file_lock = std::move(file);
            return;
        }
    }
}

file_turn take_turn(const std::string &target) {
    file_turn turn;
    file_place place = locate_file(target);
    turn.directory = std::move(place.directory);
    turn.name = std::move(place.name);
    if (!turn.directory) return turn;
    unique_fd listing(openat(turn.directory.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing && lock(listing.fd)) {
        turn.directory_lock = std::move(listing);
        remove_leftovers(turn.directory_lock.fd, turn.name);
    }
    lock_file(turn);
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

// A file mounted on its own (bind-mounted over the name, as containers and game servers
// have it) cannot be replaced by a rename: it is known beforehand, and no new file is
// written in vain. A system that cannot tell leaves it to the rename's refusal.
static bool is_mount_point(const file_turn &turn) {
    struct statx st;
    return statx(turn.directory.fd, turn.name.c_str(), 0, 0, &st) == 0 &&
           (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// A new file can stand in for the old one only when it can get the same owner and group,
// when no other name leads to the old file (a second hard link would keep the old text),
// and when its name can be given to another file. Careful editors decide the same way. On a disk
// that gives every file the mounting user and one mode, a new file gets the old one's owner and
// group without being given them: there the new file itself shows whether it can (take_identity),
// and a rewrite in place, which such disks through FUSE handle worst, is left for when it cannot.
static bool new_file_keeps_identity(const struct stat &old, const file_turn &turn) {
    bool root = geteuid() == 0;
    if (old.st_nlink != 1 || is_mount_point(turn)) return false;
    if (root || (old.st_uid == geteuid() && is_member_of(old.st_gid))) return true;
    return may_fix_modes(turn.directory.fd);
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
// given by the system on creation. The old file's are read by name, through the
// directory's descriptor, rather than through a descriptor of its own: on FAT through
// FUSE, closing a second descriptor of a file spoils what the pick's own one reads.
static bool copy_extended_attributes(const file_turn &turn, int fd) {
    std::string old = "/proc/self/fd/" + std::to_string(turn.directory.fd) + "/" + turn.name;
    std::vector<char> names;
    auto list = [&](char *b, size_t n) { return listxattr(old.c_str(), b, n); };
    if (!read_sized(list, names)) return errno == ENOTSUP;
    for (const char *name = names.data(); name < names.data() + names.size();
         name += strlen(name) + 1) {
        std::vector<char> value;
        auto get = [&](char *b, size_t n) { return getxattr(old.c_str(), name, b, n); };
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
bool take_identity(int fd, const file_turn &turn, const struct stat &old) {
    uid_t owner = geteuid() == 0 ? old.st_uid : uid_t(-1);
    int ignored = fchown(fd, owner, old.st_gid);
    ignored = fchmod(fd, old.st_mode & 07777);
    (void)ignored;
    return has_owner_and_mode_of(fd, old) && copy_extended_attributes(turn, fd);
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
static int create_new_file(const file_turn &turn, mode_t mode, replacement &next) {
    int directory = turn.directory.fd;
    next.fd = unique_fd(openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (next.fd) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    name_spread spread;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hidden_name(turn.name, spread);
        next.fd = unique_fd(
            openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (next.fd) {
            next.name = name;
            remember_unfinished(directory, name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

static void discard(replacement &next, int directory) {
    next.fd = unique_fd();
    if (next.name.empty()) return;
    unlinkat(directory, next.name.c_str(), 0);
    next.name.clear();
    UNFINISHED.clear();
}

void abandon_replacement(replacement &next, const file_turn &turn) {
    discard(next, turn.directory.fd);
}

replacement prepare_replacement(const file_turn &turn) {
    replacement next;
    if (!turn.directory) return next;
    struct stat old;
    const char *name = turn.name.c_str();
    bool exists = fstatat(turn.directory.fd, name, &old, 0) == 0;
    if (exists && faccessat(turn.directory.fd, name, W_OK, AT_EACCESS) != 0) {
        next.error = errno;
        return next;
    }
    next.how = replacement::way::in_place;
    if (exists && !new_file_keeps_identity(old, turn)) return next;

    // A new file is private until it has the old one's owner and mode; a file that did
    // not exist gets the mode that the umask gives.
    int error = create_new_file(turn, exists ? 0600 : 0666, next);
    if (error) {
        if (!exists || !refuses_new_files(error)) {
            next.how = replacement::way::refused;
            next.error = error;
        }
        return next;
    }
    if (exists && !take_identity(next.fd.fd, turn, old)) {
        discard(next, turn.directory.fd);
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
        next.error = errno;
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
static void flush_directory(int directory) {
    unique_fd dir(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) fsync(dir.fd);
}

// An unnamed file gets a hidden name for the moment before it takes the target's.
static bool give_hidden_name(replacement &next, const file_turn &turn) {
    std::string own = "/proc/self/fd/" + std::to_string(next.fd.fd);
    int directory = turn.directory.fd;
    name_spread spread;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hidden_name(turn.name, spread);
        // Only a privileged process may link a descriptor itself; others go through /proc.
        if (linkat(next.fd.fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             linkat(AT_FDCWD, own.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            next.name = name;
            remember_unfinished(directory, name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Whether the target is still the file, with the text, that the pass read, and no other
// program has opened it for writing since.
static bool target_as_read(const replacement &next, const file_turn &turn) {
    if (next.leased >= 0 && writer_arrived(next.leased)) return false;
    return same_stamp(stamp_at(turn.directory.fd, turn.name.c_str()), next.expected);
}

static bool cannot_exchange(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Errors by which no other file can take the target's name while the target itself may
// still be written: the name is a mount point (a file bind-mounted on its own, as
// containers and game servers have it), or the filesystem or the directory has no rename
// over a file (no rename at all, none within the filesystem, or a directory that keeps
// every name it has). A directory that the user may not write refused the new file
// already.
static bool rename_refused(int error) {
    return error == EBUSY || error == EXDEV || error == EPERM || error == ENOSYS ||
           error == EOPNOTSUPP;
}

// How putting the new file in place ended; a rename that the filesystem refuses leaves
// the target as the pass read it, for a rewrite in place.
struct placing {
    replace_result result;
    bool rename_refused = false;
};

static placing refused_or_failed(const replacement &next, int error) {
    return {replace_result::cannot_write, next.expected.exists && rename_refused(error)};
}

// Renames the new file over the target, unless another program changed the target since
// the pass read it. Checking and then renaming would leave an instant in which another
// program's save could be renamed in and then overwritten; so where the filesystem allows,
// the two files swap names in one step, and what was swapped out is checked: if it is not
// what the pass read, the swap is undone and the other program's save stays. A target
// that did not exist must not have appeared meanwhile.
static placing rename_over_target(replacement &next, const file_turn &turn, ino_t mine) {
    int directory = turn.directory.fd;
    const char *hidden = next.name.c_str(), *name = turn.name.c_str();
    if (!target_as_read(next, turn)) return {replace_result::changed};
    if (!next.expected.exists) {
        if (renameat2(directory, hidden, directory, name, RENAME_NOREPLACE) == 0)
            return {replace_result::replaced};
        if (errno == EEXIST) return {replace_result::changed};
    } else if (renameat2(directory, hidden, directory, name, RENAME_EXCHANGE) == 0) {
        // The hidden name now leads to the old file.
        if (same_file_and_text(stamp_at(directory, hidden), next.expected) &&
            !(next.leased >= 0 && writer_arrived(next.leased))) {
            unlinkat(directory, hidden, 0);
            return {replace_result::replaced};
        }
        // Undone only while the target's name still leads to the new file: else a later
        // save took its place, and the one swapped out is older than that.
        struct stat named;
        if (fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != mine ||
            renameat2(directory, hidden, directory, name, RENAME_EXCHANGE) != 0)
            unlinkat(directory, hidden, 0);
        return {replace_result::changed};
    }
    if (!cannot_exchange(errno)) return refused_or_failed(next, errno);
    if (renameat(directory, hidden, directory, name) == 0) return {replace_result::replaced};
    return refused_or_failed(next, errno);
}

static placing put_new_file_in_place(replacement &next, const file_turn &turn) {
    if (next.failed || !flush_to_disk(next.fd.fd)) return {replace_result::cannot_write};
    struct stat mine;
    if (next.name.empty() && !give_hidden_name(next, turn)) return {replace_result::cannot_write};
    if (fstat(next.fd.fd, &mine) != 0 || !close_checked(next.fd))
        return {replace_result::cannot_write};
    placing placed = rename_over_target(next, turn, mine.st_ino);
    if (placed.result != replace_result::replaced) return placed;
    next.name.clear();
    UNFINISHED.clear();
    flush_directory(turn.directory.fd);
    return placed;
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

// For a file that a new one cannot stand in for, or that no rename can replace: rewritten
// where it stands. Not atomic, but with the room reserved first, a full disk leaves the
// old text whole, and the signals that ask to end wait until the whole new text is there.
// The pass's lease goes first, as this process's own open for writing would wait for it;
// a program that opens the file for writing in the instant between is not noticed.
static replace_result rewrite_in_place(replacement &next, const file_turn &turn, int source,
                                       off_t size) {
    if (!target_as_read(next, turn)) return replace_result::changed;
    if (next.leased >= 0) let_writers_in(next.leased);
    unique_fd fd(openat(turn.directory.fd, turn.name.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.fd, &st) != 0) return replace_result::cannot_write;
    if (!same_file_and_text(stamp_of(st), next.expected)) return replace_result::changed;
    ending_signals_held held;
    if (!reserve_room(fd.fd, source, st.st_size, size)) return replace_result::cannot_write;
    replace_result copied = copy_range(source, fd.fd, 0, size);
    if (copied != replace_result::replaced) return copied;
    // Flushed after its last write, the cut to the new size included.
    if (!cut_to_size(fd.fd, size) || !flush_to_disk(fd.fd) || !close_checked(fd))
        return replace_result::cannot_write;
    return replace_result::replaced;
}

// The first reason a write failed is the one that the user is told.
static void remember_error(replacement &next) {
    if (!next.error) next.error = errno;
}

static replace_result remembering_error(replacement &next, replace_result result) {
    if (result == replace_result::cannot_write) remember_error(next);
    return result;
}

replace_result finish_replacement(replacement &next, const file_turn &turn, int source,
                                  off_t size) {
    switch (next.how) {
    case replacement::way::refused:
        return replace_result::cannot_write;
    case replacement::way::in_place:
        return remembering_error(next, rewrite_in_place(next, turn, source, size));
    case replacement::way::new_file:
        break;
    }
    // From the moment the new file has a name until it is in place or gone.
    ending_signals_held held;
    placing placed = put_new_file_in_place(next, turn);
    if (placed.result == replace_result::cannot_write) remember_error(next);
    if (placed.result != replace_result::replaced) discard(next, turn.directory.fd);
    // The same checks guard a target that no rename can replace as one that a new file
    // cannot stand in for.
    if (placed.rename_refused) {
        next.error = 0; // the refused rename is not what the user needs to hear of
        return remembering_error(next, rewrite_in_place(next, turn, source, size));
    }
    return placed.result;
}

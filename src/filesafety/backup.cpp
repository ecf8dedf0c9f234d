#include "backup.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Only the process holding the turn makes a backup of the file, so the hidden name can be
// the same every time: what a killed run left under it is simply replaced.
static std::string hidden_name(const std::string &name) { return "." + name + ".new"; }

// A copy that could not get its names would be found out only once the file is replaced.
static bool name_fits(int directory, const std::string &name) {
    long most = fpathconf(directory, _PC_NAME_MAX);
    return name.size() <= size_t(most > 0 ? most : NAME_MAX);
}

static bool copy_whole(int source, int destination) {
    std::vector<char> buffer(128 * 1024);
    for (off_t offset = 0;;) {
        ssize_t n;
        do n = pread(source, buffer.data(), buffer.size(), offset);
        while (n < 0 && errno == EINTR);
        if (n == 0) return true;
        if (n < 0 || !write_all(destination, buffer.data(), n)) return false;
        offset += n;
    }
}

static bool flush_to_disk(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

static bool open_copy(const file_turn &turn, pending_backup &backup) {
    int directory = turn.directory.fd;
    backup.fd = unique_fd(openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (backup.fd) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    backup.hidden = hidden_name(backup.name);
    unlinkat(directory, backup.hidden.c_str(), 0);
    backup.fd = unique_fd(openat(directory, backup.hidden.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!backup.fd) backup.hidden.clear();
    return bool(backup.fd);
}

// A copy that cannot be the file's owner's, or its group's, must not let anyone else read
// what only they could.
static void take_file_identity(const file_turn &turn, int fd) {
    struct stat old;
    if (fstatat(turn.directory.fd, turn.name.c_str(), &old, 0) != 0 || take_identity(fd, turn, old))
        return;
    int ignored = fchmod(fd, 0600);
    (void)ignored;
}

bool prepare_backup(const file_turn &turn, int source, const std::string &suffix,
                    pending_backup &backup) {
    if (!turn.directory) return false;
    backup.name = turn.name + suffix;
    if (!name_fits(turn.directory.fd, hidden_name(backup.name))) return false;
    struct stat older;
    if (fstatat(turn.directory.fd, backup.name.c_str(), &older, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(older.st_mode))
        return false;
    if (!open_copy(turn, backup)) return false;
    take_file_identity(turn, backup.fd.fd);
    if (copy_whole(source, backup.fd.fd) && flush_to_disk(backup.fd.fd)) return true;
    drop_backup(backup, turn);
    return false;
}

// An unnamed copy gets the hidden name first: a link cannot replace an older backup.
static bool give_hidden_name(pending_backup &backup, int directory) {
    if (!backup.hidden.empty()) return true;
    std::string hidden = hidden_name(backup.name);
    unlinkat(directory, hidden.c_str(), 0);
    std::string own = "/proc/self/fd/" + std::to_string(backup.fd.fd);
    // Only a privileged process may link a descriptor itself; others go through /proc.
    if (linkat(backup.fd.fd, "", directory, hidden.c_str(), AT_EMPTY_PATH) != 0 &&
        linkat(AT_FDCWD, own.c_str(), directory, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    backup.hidden = hidden;
    return true;
}

// The directory's absolute path: "." when the system does not tell it, and none when it is
// longer than a path may be.
static std::optional<std::string> directory_path(int directory) {
    char path[PATH_MAX];
    std::string own = "/proc/self/fd/" + std::to_string(directory);
    ssize_t length = readlink(own.c_str(), path, sizeof path);
    if (length == ssize_t(sizeof path) || (length < 0 && errno == ENAMETOOLONG))
        return std::nullopt;
    return length > 0 ? std::string(path, length) : ".";
}

static std::string path_in(const std::string &directory, const std::string &name) {
    return (directory == "/" ? "" : directory) + "/" + name;
}

backup_site locate_backup(const std::string &target, const std::string &suffix) {
    backup_site site{locate_file(target), ""};
    if (!site.place.directory) return site;
    site.place.name += suffix;
    std::optional<std::string> directory = directory_path(site.place.directory.fd);
    if (directory) site.path = path_in(*directory, site.place.name);
    return site;
}

bool backup_name_fits(const backup_site &site) {
    if (!site.place.directory) return true;
    return !site.path.empty() && site.path.size() < PATH_MAX &&
           name_fits(site.place.directory.fd, hidden_name(site.place.name));
}

static bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool backup_replaces(const backup_site &site, const std::string &path) {
    file_place other = entry_place(path);
    if (!site.place.directory || !other.directory) return false;
    struct stat ours, theirs;
    bool same_directory = fstat(site.place.directory.fd, &ours) == 0 &&
                          fstat(other.directory.fd, &theirs) == 0 && same_file(ours, theirs);
    if (same_directory && site.place.name == other.name) return true;
    // One entry under two spellings, as on a filesystem that ignores case; a second hard
    // link is an entry of its own, which the backup's rename leaves alone.
    int no_follow = AT_SYMLINK_NOFOLLOW;
    return fstatat(site.place.directory.fd, site.place.name.c_str(), &ours, no_follow) == 0 &&
           fstatat(other.directory.fd, other.name.c_str(), &theirs, no_follow) == 0 &&
           same_file(ours, theirs) && ours.st_nlink == 1;
}

std::string put_backup_in_place(pending_backup &backup, const file_turn &turn) {
    int directory = turn.directory.fd;
    if (!backup.fd || !give_hidden_name(backup, directory) || !close_checked(backup.fd) ||
        renameat(directory, backup.hidden.c_str(), directory, backup.name.c_str()) != 0) {
        drop_backup(backup, turn);
        return "";
    }
    backup.hidden.clear();
    unique_fd listing(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing) fsync(listing.fd);
    return path_in(directory_path(directory).value_or("."), backup.name);
}

void drop_backup(pending_backup &backup, const file_turn &turn) {
    backup.fd = unique_fd();
    if (!backup.hidden.empty()) unlinkat(turn.directory.fd, backup.hidden.c_str(), 0);
    backup.hidden.clear();
}

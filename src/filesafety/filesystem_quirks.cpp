#include "filesystem_quirks.h"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

// The kinds of filesystem that can give every file one owner and one mode: FAT, exFAT and
// NTFS in the kernel, and every FUSE filesystem, since they all report one type: ntfs-3g,
// exfat-fuse, fusefat and bindfs among them, but also fuse2fs, which keeps real modes.
static bool is_kind_that_may_fix_modes(const struct statfs &fs) {
    const long NTFS3_MAGIC = 0x7366746e, NTFS_MAGIC = 0x5346544e;
    long type = fs.f_type;
    return type == FUSE_SUPER_MAGIC || type == MSDOS_SUPER_MAGIC || type == EXFAT_SUPER_MAGIC ||
           type == NTFS3_MAGIC || type == NTFS_MAGIC;
}

bool may_fix_modes(int fd) {
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 && is_kind_that_may_fix_modes(fs);
}

// The type alone does not tell: ntfs-3g with its "permissions" option, bindfs without a
// forced mode and fuse2fs keep each file's mode. So the file itself is asked, by toggling
// the others' execute bit, which changes nothing about who may read or write it. The
// owner of an open file can always change its mode where modes are kept; where the change
// fails or does not show, the mode belongs to the mount, not to the file. A change that
// shows is undone.
bool modes_are_fixed(int fd, const struct stat &st) {
    struct statfs fs;
    if (st.st_uid != geteuid() || fstatfs(fd, &fs) != 0 || !is_kind_that_may_fix_modes(fs))
        return false;
    mode_t mode = st.st_mode & 07777;
    if (fchmod(fd, mode ^ S_IXOTH) != 0) return true;
    struct stat after;
    if (fstat(fd, &after) == 0 && (after.st_mode & 07777) == mode) return true;
    int ignored = fchmod(fd, mode);
    (void)ignored;
    return false;
}

bool cut_to_size(int fd, off_t size) {
    struct stat st;
    return ftruncate(fd, size) == 0 || (fstat(fd, &st) == 0 && st.st_size == size);
}

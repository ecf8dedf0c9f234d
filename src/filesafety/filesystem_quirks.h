// What some filesystems do otherwise than a Unix one: Windows disks give every file one
// owner and one mode, and FAT through FUSE refuses to set the size a file already has.
#ifndef SETUP_FILESYSTEM_QUIRKS_H
#define SETUP_FILESYSTEM_QUIRKS_H

#include <sys/stat.h>
#include <sys/types.h>

// Whether the filesystem of the open file `fd` (whose status is `st`, and which this
// process owns) gives every file the mounting user as owner and one mode for all, as FAT,
// exFAT and NTFS disks mounted with uid=, gid= and umask= do: there a file's mode tells
// nothing about who made it, and no other user can own a file.
bool modes_are_fixed(int fd, const struct stat &st);

// Whether the open file or directory `fd` lies on a kind of filesystem that can give every
// file one owner and one mode; whether this one does shows only on a file of its own.
bool may_fix_modes(int fd);

// Sets the size of the open file `fd`: true when the file ends with that size, also when
// the filesystem refused to set the size it already had.
bool cut_to_size(int fd, off_t size);

#endif

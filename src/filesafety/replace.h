// The safe replacement of the game's file: instances take turns on it, its new text goes
// to a file that takes its place in one step and keeps its identity, and nothing is left
// beside it, whatever ends the process.
#ifndef SETUP_REPLACE_H
#define SETUP_REPLACE_H

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "descriptors.h"
#include "outside_changes.h"

// Where the file that `target` finally names is: links followed, so that they stay links,
// one directory at a time, so that no path grows beyond what the system takes. A target
// that does not exist yet is created under its own name. The directory is closed when it
// cannot be reached (or the links go round).
struct file_place {
    unique_fd directory; // O_PATH
    std::string name;    // the file's name in it
};

file_place locate_file(std::string target);

// The directory and name of the entry that `path` (taken from `at`) names: links followed
// on the way to the directory, not the one the entry may be.
file_place entry_place(const std::string &path, int at = AT_FDCWD);

// This process's turn on a game file. The file is known by a descriptor of its directory
// and its name there, links followed, so that no path is built that could grow beyond what
// the system takes. Two exclusive advisory locks (flock) make picks take turns:
// - on the directory: it covers the name, which a replacement gives to a new file, and a
//   file that does not exist yet; every pick through this name waits here first, so it
//   finds the name's file as the pick before it left it;
// - on the file itself: it covers the file's other names, hard links in other
//   directories, whose picks hold another directory's lock. Such a file is always
//   rewritten in place (a new file would leave the other names on the old text), so its
//   lock stays on the file that is rewritten. Should the name lead to another file once
//   the lock is had (a new file put in place meanwhile), the lock is taken again on that.
// A lock that cannot be taken (a directory that the user may not list, a filesystem
// without locks) is gone without.
struct file_turn {
    unique_fd directory;      // O_PATH; closed when the directory cannot be reached
    std::string name;         // the file's name in it
    unique_fd directory_lock; // the directory, locked
    unique_fd file_lock;      // the file, locked; closed while it does not exist
};

// Waits for the turn on `target`. Also removes what earlier runs left beside it.
file_turn take_turn(const std::string &target);

enum class replace_result {
    replaced,     // the target holds the new text
    cannot_write, // the target keeps its old text
    cannot_read,  // the source ended early or failed; the target keeps its old text
    changed,      // another program changed the target since it was read; it keeps that
};

// Where the new text goes. Prepared before the text is written, so that the text goes
// into the new file as it is made.
struct replacement {
    enum class way {
        new_file, // a new file in the target's directory, which takes its place; where
                  // no rename can replace the target, it is rewritten in place after all
        in_place, // the target itself, once the whole text is ready elsewhere
        refused,  // the target may not be written
    };
    way how = way::refused;
    unique_fd fd;     // the new file
    std::string name; // its name, while it has one and is not yet in place
    off_t written = 0;
    bool failed = false;
    // The target as the pass read it (none when it did not exist): the new text takes its
    // place only if it is still that file with that text.
    file_stamp expected;
    int leased = -1; // the pass's descriptor of the target when it holds a lease on it
    int error = 0;   // why the target could not be written, as errno gives it, once known
};

replacement prepare_replacement(const file_turn &turn);

// Removes the new file of a replacement that will not be finished.
void abandon_replacement(replacement &next, const file_turn &turn);

// Adds the next bytes of the new text to the new file; a failure is remembered, not fatal.
void write_replacement(replacement &next, const char *data, size_t size);

// Puts the new text in place: the new file, or else (also when the filesystem refuses to
// rename the new file over the target) the `size` bytes of `source`, which holds the
// whole new text; unless the target is no longer what `next.expected` says.
replace_result finish_replacement(replacement &next, const file_turn &turn, int source, off_t size);

// Gives the new file open on `fd` the owner (as root), group, permission bits and extended
// attributes of the turn's file, whose status is `old`; whether it has them all now.
bool take_identity(int fd, const file_turn &turn, const struct stat &old);

// Whether only the file's owner may write to it. A group write bit counts as the owner's
// when the group is the owner's own: the user's primary group, with no other members.
bool only_owner_may_write(const struct stat &st);

#endif

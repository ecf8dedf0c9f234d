// Other programs that write the game's file while a pick reads it: an editor or the game
// saving by renaming a new file over it, or rewriting it in place. A pick notices them and
// starts again from what they left, rather than putting back a text made from an older one.
#ifndef SETUP_OUTSIDE_CHANGES_H
#define SETUP_OUTSIDE_CHANGES_H

#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>

// Which file a name led to, and its size and times to the nanosecond: a write changes the
// size or the modification time, a rename over the name changes the file, and the change
// time follows both and every change of links or attributes.
struct file_stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
    timespec changed = {};
};

file_stamp stamp_of(const struct stat &st);
// The stamp of what `name` leads to in `directory` (or AT_FDCWD), links followed; one that
// does not exist when the name leads nowhere.
file_stamp stamp_at(int directory, const char *name);
bool same_stamp(const file_stamp &a, const file_stamp &b);
// The same file with the same text: a rename of it changes its change time alone.
bool same_file_and_text(const file_stamp &a, const file_stamp &b);

enum class writers {
    busy,      // another program has the file open for writing: read it later
    held_off,  // a lease holds them off: a program that opens the file for writing waits
    unguarded, // no lease here: only the stamps tell of a change
};

// What the readings of the file have seen of a program that keeps it open for writing: the
// stamp that the file has kept, and since when. Kept from one reading to the next, by the
// picks and the window's watch alike.
struct quiet_record {
    file_stamp quiet;
    timespec since = {};
};

// Whether the pass may read the open file `fd` now. Where the system allows (a local
// filesystem, a file of the user's own or a privileged user), a read lease is taken: it
// cannot be had while another program holds the file open for writing, so a file in the
// middle of a rewrite in place is not read, and another program that opens the file for
// writing afterwards breaks it, which `writer_arrived` tells. A program that keeps the
// file open but has not changed it for a while counts as done, by `seen`, which this
// reading brings up to date. `stamp` is the file's.
writers settle_writers(int fd, const file_stamp &stamp, quiet_record &seen);

// Whether another program opened the file for writing since its lease was taken: it waits
// in its open until this process lets go of the file.
bool writer_arrived(int fd);

// Lets another program open the file for writing again: needed before this process opens
// it for writing itself, which would otherwise wait for its own lease.
void let_writers_in(int fd);

// How many times a pick starts again before it gives up on a file that keeps changing.
const int CHANGE_ATTEMPTS = 40;

// Waits a little before the next attempt: longer after each, so that a writer in the
// middle of its work gets time to finish. False when the attempts are used up.
bool another_attempt(int &attempt);

#endif

// The safe replacement of the game's file: instances take turns on it, its new text goes
// to a file that takes its place in one step and keeps its identity, and nothing is left
// beside it, whatever ends the process.
#ifndef SETUP_REPLACE_H
#define SETUP_REPLACE_H

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "general.h"

// This process's turn on a game file: an exclusive advisory lock on the directory that
// holds the file, which a replacement never swaps out. `directory` stays closed when the
// lock cannot be taken (the directory cannot be opened, or refuses locks): the caller
// goes on without it.
struct file_turn {
    std::string path; // the file that the target finally names, links followed
    unique_fd directory;
    bool held() const { return bool(directory); }
};

// Waits for the turn on `target`. Also removes what earlier runs left beside it.
file_turn take_turn(const std::string &target);

enum class replace_result {
    replaced,     // the target holds the new text
    cannot_write, // the target keeps its old text
    cannot_read,  // the source ended early or failed; the target keeps its old text
};

// Where the new text goes. Prepared before the text is written, so that the text goes
// into the new file as it is made.
struct replacement {
    enum class way {
        new_file, // a new file in the target's directory, which takes its place
        in_place, // the target itself, once the whole text is ready elsewhere
        refused,  // the target may not be written
    };
    way how = way::refused;
    unique_fd fd;     // the new file
    std::string name; // its name, while it has one and is not yet in place
    off_t written = 0;
    bool failed = false;
};

replacement prepare_replacement(const file_turn &turn);

// Adds the next bytes of the new text to the new file; a failure is remembered, not fatal.
void write_replacement(replacement &next, const char *data, size_t size);

// Puts the new text in place: the new file, or else the `size` bytes of `source`, which
// holds the whole new text.
replace_result finish_replacement(replacement &next, const file_turn &turn, int source, off_t size);

// Drops a new file that will not take the target's place.
void abandon_replacement(replacement &next);

// Whether only the file's owner may write to it. A group write bit counts as the owner's
// when the group is the owner's own: the user's primary group, with no other members.
bool only_owner_may_write(const struct stat &st);

#endif

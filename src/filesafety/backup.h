// The game file's old text kept beside it, under its name and a suffix, for a way back: made
// whole before the file is replaced, and given its name only once the file has been, so
// that no run leaves a backup half-written, and none that replaced nothing.
#ifndef SETUP_BACKUP_H
#define SETUP_BACKUP_H

#include <string>

#include "general.h"
#include "replace.h"

struct pending_backup {
    unique_fd fd;       // the copy: unnamed where the filesystem allows, else under `hidden`
    std::string hidden; // its name while it has one but not yet the backup's
    std::string name;   // the backup's name in the turn's directory
};

// Copies the whole text open on `source` into a new file beside the turn's file, with that
// file's owner, group, permission bits and extended attributes; where it cannot have them
// (the file is another user's, or a group's the user is not in), the copy is the user's
// own, for the user alone. False, with nothing left, when no whole copy can be made, or an
// older backup is a directory that a rename cannot replace.
bool prepare_backup(const file_turn &turn, int source, const std::string &suffix,
                    pending_backup &backup);

// Gives the copy the backup's name, in place of an older backup; the backup's absolute path,
// or empty when it could not be named.
std::string put_backup_in_place(pending_backup &backup, const file_turn &turn);

// Removes the copy of a run that replaced nothing.
void drop_backup(pending_backup &backup, const file_turn &turn);

#endif

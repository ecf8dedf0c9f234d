// The game file's old text kept beside it, under its name and a suffix, for a way back: made
// whole before the file is replaced, and given its name only once the file has been, so
// that no run leaves a backup half-written, and none that replaced nothing.
#ifndef SETUP_BACKUP_H
#define SETUP_BACKUP_H

#include <string>

#include "descriptors.h"
#include "replace.h"

struct pending_backup {
    unique_fd fd;       // the copy: unnamed where the filesystem allows, else under `hidden`
    std::string hidden; // its name while it has one but not yet the backup's
    std::string name;   // the backup's name in the turn's directory
};

// Where the backup of the file that `target` names would be put under `suffix`: beside the
// file that links lead to.
struct backup_site {
    file_place place;
    std::string path; // absolute, as it is reported
};

backup_site locate_backup(const std::string &target, const std::string &suffix);

// Whether the backup's name, and the name that its copy has on the way, fit its directory,
// and its path is one that the system takes. A site whose directory cannot be reached is
// left for the run to report.
bool backup_name_fits(const backup_site &site);

// Whether the backup would take the place of what `path` names (a link at its end is the
// link itself, which a rename replaces).
bool backup_replaces(const backup_site &site, const std::string &path);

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

// The values that the whole program works from: its settings, its directories and the
// catalogue of groups and choices read from the game's configuration header. The start
// makes them once and hands them to whoever needs them.
#ifndef SETUP_GAME_SETUP_H
#define SETUP_GAME_SETUP_H

#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "failure.h"
#include "outside_changes.h"
#include "report.h"

// What "setup.config" gives; a name that the file does not give is empty.
struct program_settings {
    std::string program_name;
    std::string config_file;
    std::string temp_file;
    int columns = 0;
};

// Where the program looks for its files.
struct directories {
    // Absolute path of the installation directory; empty when it could not be had.
    std::string installation;
    // A descriptor of the directory the program was started in, before it changed to the
    // installation and per-user directories: the paths that the command line names are
    // taken from there. AT_FDCWD when it could not be opened.
    int start = AT_FDCWD;
};

// One choice of a group, as the header declares it.
struct choice_record {
    std::string group;
    std::string name;
    // The text of the choice's "#desc" line; none without one.
    std::optional<std::string> info;
};

// One group of mutually exclusive choices.
struct group {
    std::string name;
    // The value of the group's "#set" line, as the header gives it; none without one.
    std::optional<std::string> setting;
    // The choice that the game reads now, once the blocks have been read (and as picks
    // leave it); none when there is none, or the blocks were not read.
    std::optional<std::string> current;
};

// The groups and choices of a header, in header order, with their lookups by name: the
// first record of a name is the one found, whatever its group. The records are added
// through add_group and add_choice, which keep the index of first records as they go, so
// that a lookup does not walk the records (building the panel looks up every choice, which a
// walk makes quadratic). A header read anew makes a new catalogue: one is never added to
// once it is read, so that the window may point at its records.
struct catalogue {
    std::vector<group> groups;
    std::vector<choice_record> choices;

    group &add_group(std::string name);
    choice_record &add_choice(std::string group, std::string name);

    group *find_group(const std::string &name);
    const group *find_group(const std::string &name) const;
    choice_record *find_choice(const std::string &name);
    const choice_record *find_choice(const std::string &name) const;

    // The group's own choice of that name. Choice names may repeat across groups, so a
    // lookup across all groups could find another group's choice.
    choice_record *group_choice(const std::string &group, const std::string &name);
    const choice_record *group_choice(const std::string &group, const std::string &name) const;

    // The description of the first choice of that name, or the name itself when it has
    // none (or there is no such choice).
    std::string info_of(const std::string &name) const;

  private:
    std::unordered_map<std::string, size_t> first_group;
    std::unordered_map<std::string, size_t> first_choice;
};

// Each group's choices in header order, the order of the window's drop-downs. One walk
// serves every group: a walk per group would make a large header cost its square. The
// keys point into the catalogue.
std::unordered_map<std::string_view, std::vector<std::string>>
choices_by_group(const catalogue &cat);

// Everything the readers, the picks, the command line and the window work from.
struct game_setup {
    program_settings settings;
    directories places;
    catalogue choices;
    // True when the game's configuration file was found only in the installation directory.
    bool game_file_installed = false;
    // Where messages go besides standard error, once the start has a dialog or a window.
    message_sink messages;
    // What the readings of the game file have seen of another program that holds it open
    // for writing: each reading brings it up to date, a pick's too, though a pick changes
    // nothing else here.
    mutable quiet_record writers_seen;
};

// The fallback path of `name`: the installation directory, "/", name, joined as they stand.
std::string in_installation(const directories &places, std::string name);

#endif

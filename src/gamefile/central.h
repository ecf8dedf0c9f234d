// The program's global records: its settings, its installation directory and the
// catalogue of groups and choices read from the game's configuration header.
#ifndef SETUP_CENTRAL_H
#define SETUP_CENTRAL_H

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "failure.h"

struct global_settings {
    char *program_name;
    char *config_file;
    char *temp_file;
    int columns;
};

// One choice of a group. The list ends in one record whose fields are all null.
struct choice_record {
    char *group;
    char *name;
    char *info;
    choice_record *next;
};

// One group of mutually exclusive choices. The list ends in one all-null record.
struct group {
    char *name;
    char *setting;
    group *next;
};

extern global_settings CONFIG;
extern choice_record CATS;
extern group GROUPS;

// Absolute path of the installation directory, always NUL-terminated.
extern char origpath[65536];

// A descriptor of the directory the program was started in, before it changed to the
// installation and per-user directories: the paths that the command line names are
// taken from there. AT_FDCWD until main opens it, or when it cannot.
extern int start_directory;

// The fallback path of `name`: origpath, "/", name, joined as they stand.
std::string InInstallation(std::string name);

// Lookups by name: the first record with the name wins, whatever its group. The two that
// store a copy fail only when the heap is exhausted, and then change nothing.
[[nodiscard]] std::optional<failure> SetGroup(const char *group, const char *setting);
[[nodiscard]] std::optional<failure> SetInfo(const char *choice_record, const char *info);
const char *GetInfo(const char *choice_record);
const char *GetSetting(const char *group);
choice_record *GetCatStruct(const char *name);
group *GetGroupStruct(const char *name);

// The group's own choice of that name. Choice names may repeat across groups, so a
// lookup across all groups could find another group's choice.
choice_record *GetGroupChoice(const char *group, const char *name);

// Each group's choices in list order, the order of the window's drop-downs. One walk
// serves every group: a walk per group would make a large header cost its square.
std::unordered_map<std::string_view, std::vector<std::string>> ChoicesByGroup();

// Replaces a group's setting with a copy of `setting`, releasing the old copy; fails, and
// keeps the old one, when the heap is exhausted.
[[nodiscard]] std::optional<failure> StoreSetting(group *record, const char *setting);

// Empties both lists and releases their records; the program itself never needs it,
// but tests and fuzzers load many headers in one process.
void ClearCatalogue();

#endif

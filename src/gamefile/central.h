// The values that the whole program works from: its settings, its directories and the
// catalogue of groups and choices read from the game's configuration header. The start
// makes them once and hands them to whoever needs them.
#ifndef SETUP_CENTRAL_H
#define SETUP_CENTRAL_H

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
    // The value of the group's "#set" line, as the header gives it.
    char *setting;
    // The choice that the game reads now, once the blocks have been read (and as picks
    // leave it); null when there is none, or the blocks were not read.
    char *current;
    group *next;
};

// The first record of each name in a list, kept beside it so that a lookup does not walk
// the list: building the panel looks up every choice, which a walk makes quadratic. The
// readers append to the lists as they always did; the index catches up with the records
// appended since its last lookup, and starts over when the head record no longer holds
// the name it was indexed with (the list was emptied or refilled by hand).
template <typename Record> struct name_index {
    std::unordered_map<std::string_view, Record *> first;
    Record *tail = nullptr; // the last record indexed so far
    const char *head_name = nullptr;

    Record *find(Record &head, const char *name) {
        if (!name) return nullptr;
        catch_up(head);
        auto found = first.find(name);
        return found == first.end() ? nullptr : found->second;
    }

    void catch_up(Record &head) {
        if (!tail || head.name != head_name) {
            first.clear();
            tail = &head;
            head_name = head.name;
        }
        for (Record *record = tail; record; record = record->next) {
            if (record->name) first.emplace(record->name, record);
            tail = record;
        }
    }

    void clear() { *this = name_index(); }
};

// The groups and choices of a header, in header order, with their lookups. It owns its
// records; moving it hands them over and leaves an empty catalogue behind.
struct catalogue {
    choice_record cats{};
    group groups{};
    name_index<choice_record> choice_index;
    name_index<group> group_index;

    catalogue() = default;
    catalogue(catalogue &&other) noexcept;
    catalogue &operator=(catalogue &&other) noexcept;
    catalogue(const catalogue &) = delete;
    catalogue &operator=(const catalogue &) = delete;
    ~catalogue();
};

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
std::string InInstallation(const directories &places, std::string name);

// Replaces `field` with a copy of `text`, releasing the old copy, or releases it and leaves
// null when there is no text; fails, and keeps the old one, when the heap is exhausted.
[[nodiscard]] std::optional<failure> StoreText(char *&field, const char *text);

// Lookups by name: the first record with the name wins, whatever its group. The two that
// store a copy fail only when the heap is exhausted, and then change nothing.
[[nodiscard]] std::optional<failure> SetGroup(catalogue &cat, const char *group,
                                              const char *setting);
[[nodiscard]] std::optional<failure> SetInfo(catalogue &cat, const char *choice_record,
                                             const char *info);
const char *GetInfo(catalogue &cat, const char *choice_record);
// The group's "#set" value, and the choice that the game reads now.
const char *GetSetting(catalogue &cat, const char *group);
const char *GetCurrent(catalogue &cat, const char *group);
choice_record *GetCatStruct(catalogue &cat, const char *name);
group *GetGroupStruct(catalogue &cat, const char *name);

// The group's own choice of that name. Choice names may repeat across groups, so a
// lookup across all groups could find another group's choice.
choice_record *GetGroupChoice(catalogue &cat, const char *group, const char *name);

// Each group's choices in list order, the order of the window's drop-downs. One walk
// serves every group: a walk per group would make a large header cost its square.
std::unordered_map<std::string_view, std::vector<std::string>> ChoicesByGroup(catalogue &cat);

// Empties both lists and releases their records.
void ClearCatalogue(catalogue &cat);

#endif

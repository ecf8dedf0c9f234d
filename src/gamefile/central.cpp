/*
 * Keeps a catalogue of choices and groups as two linked lists whose head records live inside the
 * catalogue itself, with name indexes for lookup. Each record owns its C strings, replaced through
 * StoreText. ClearCatalogue frees every record and string and empties the indexes; the destructor
 * and move assignment both use it. A move hands the head records over and leaves the other side
 * empty, with cleared indexes.
 */
#include "central.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "general.h"

// Joins with one "/" whatever the installation path ends with: "/opt/g" and "a.txt" give
// "/opt/g/a.txt".
std::string InInstallation(const directories &places, std::string name) {
    return places.installation + "/" + name;
}

// The copy is made before the old text is freed, so a failed copy leaves `field` as it was; a null
// `text` frees the field and leaves it null.
std::optional<failure> StoreText(char *&field, const char *text) {
    char *copy = nullptr;
    if (text) {
        copy = NewString(text);
        if (!copy) return no_memory_for_copy();
    }
    free(field);
    field = copy;
    return std::nullopt;
}

// The indexes point at the records, the head records among them, which a move copies:
// they start over on the other side.
catalogue::catalogue(catalogue &&other) noexcept : cats(other.cats), groups(other.groups) {
    // Emptied heads leave the other catalogue's destructor nothing to free of what this one now
    // owns.
    other.cats = choice_record();
    other.groups = group();
    other.choice_index.clear();
    other.group_index.clear();
}

catalogue &catalogue::operator=(catalogue &&other) noexcept {
    if (this == &other) return *this;
    // This side's records are freed first, so the swap hands `other` the emptied heads.
    ClearCatalogue(*this);
    std::swap(cats, other.cats);
    std::swap(groups, other.groups);
    other.choice_index.clear();
    other.group_index.clear();
    return *this;
}

catalogue::~catalogue() { ClearCatalogue(*this); }

choice_record *GetCatStruct(catalogue &cat, const char *name) {
    return cat.choice_index.find(cat.cats, name);
}

group *GetGroupStruct(catalogue &cat, const char *name) {
    return cat.group_index.find(cat.groups, name);
}

choice_record *GetGroupChoice(catalogue &cat, const char *group, const char *name) {
    if (!group || !name) return nullptr;
    // A linear walk, since a match needs both the group and the name; the head record, whose name
    // is null while empty, is skipped.
    for (choice_record *C = &cat.cats; C; C = C->next)
        if (C->name && strcmp(C->group, group) == 0 && strcmp(C->name, name) == 0) return C;
    return nullptr;
}

std::optional<failure> SetGroup(catalogue &cat, const char *group, const char *setting) {
    struct group *record = GetGroupStruct(cat, group);
    // An unknown group or a null setting changes nothing and is not a failure.
    if (!record || !setting) return std::nullopt;
    return StoreText(record->setting, setting);
}

std::optional<failure> SetInfo(catalogue &cat, const char *choice_record, const char *info) {
    struct choice_record *record = GetCatStruct(cat, choice_record);
    if (!record || !info) return std::nullopt;
    return StoreText(record->info, info);
}

const char *GetInfo(catalogue &cat, const char *choice_record) {
    struct choice_record *record = GetCatStruct(cat, choice_record);
    // Without a record or its info, the choice's own name is returned.
    return record && record->info ? record->info : choice_record;
}

const char *GetSetting(catalogue &cat, const char *group) {
    struct group *record = GetGroupStruct(cat, group);
    return record ? record->setting : nullptr;
}

const char *GetCurrent(catalogue &cat, const char *group) {
    struct group *record = GetGroupStruct(cat, group);
    return record ? record->current : nullptr;
}

void ClearCatalogue(catalogue &cat) {
    // Choices made from one "#cat" line share one group string: free each string once,
    // when the last choice that points to it is released.
    choice_record *choice = cat.cats.next;
    // The head's group string takes part in the sharing: with A and B on "g1" and C on "g2", "g1"
    // is freed on reaching C and "g2" after the loop.
    char *shared = cat.cats.group;
    free(cat.cats.name);
    free(cat.cats.info);
    while (choice) {
        choice_record *next = choice->next;
        if (choice->group != shared) free(shared);
        shared = choice->group;
        free(choice->name);
        free(choice->info);
        free(choice);
        choice = next;
    }
    free(shared);
    // Reset heads keep a later clear or the destructor from freeing the same strings twice.
    cat.cats = choice_record();

    for (group *record = cat.groups.next; record;) {
        group *next = record->next;
        free(record->name);
        free(record->setting);
        free(record->current);
        free(record);
        record = next;
    }
    free(cat.groups.name);
    free(cat.groups.setting);
    free(cat.groups.current);
    cat.groups = group();
    cat.choice_index.clear();
    cat.group_index.clear();
}

// Keys point into group strings that the catalogue owns and hold only until it is cleared; names
// are copied.
std::unordered_map<std::string_view, std::vector<std::string>> ChoicesByGroup(catalogue &cat) {
    std::unordered_map<std::string_view, std::vector<std::string>> choices;
    for (choice_record *C = &cat.cats; C; C = C->next)
        if (C->name) choices[C->group].push_back(C->name);
    return choices;
}

#include "central.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unordered_map>

#include "general.h"

global_settings CONFIG;
choice_record CATS;
group GROUPS;
char origpath[65536];
int start_directory = AT_FDCWD;

std::string InInstallation(std::string name) { return std::string(origpath) + "/" + name; }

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

static name_index<choice_record> CHOICE_INDEX;
static name_index<group> GROUP_INDEX;

choice_record *GetCatStruct(const char *name) { return CHOICE_INDEX.find(CATS, name); }

group *GetGroupStruct(const char *name) { return GROUP_INDEX.find(GROUPS, name); }

choice_record *GetGroupChoice(const char *group, const char *name) {
    if (!group || !name) return nullptr;
    for (choice_record *C = &CATS; C; C = C->next)
        if (C->name && strcmp(C->group, group) == 0 && strcmp(C->name, name) == 0) return C;
    return nullptr;
}

std::optional<failure> StoreSetting(group *record, const char *setting) {
    char *copy = NewString(setting);
    if (!copy) return no_memory_for_copy();
    free(record->setting);
    record->setting = copy;
    return std::nullopt;
}

std::optional<failure> SetGroup(const char *group, const char *setting) {
    struct group *record = GetGroupStruct(group);
    if (!record || !setting) return std::nullopt;
    return StoreSetting(record, setting);
}

std::optional<failure> SetInfo(const char *choice_record, const char *info) {
    struct choice_record *record = GetCatStruct(choice_record);
    if (!record || !info) return std::nullopt;
    char *copy = NewString(info);
    if (!copy) return no_memory_for_copy();
    free(record->info);
    record->info = copy;
    return std::nullopt;
}

const char *GetInfo(const char *choice_record) {
    struct choice_record *record = GetCatStruct(choice_record);
    return record && record->info ? record->info : choice_record;
}

const char *GetSetting(const char *group) {
    struct group *record = GetGroupStruct(group);
    return record ? record->setting : nullptr;
}

void ClearCatalogue() {
    // Choices made from one "#cat" line share one group string: free each string once,
    // when the last choice that points to it is released.
    choice_record *choice = CATS.next;
    char *shared = CATS.group;
    free(CATS.name);
    free(CATS.info);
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
    CATS = choice_record();

    for (group *record = GROUPS.next; record;) {
        group *next = record->next;
        free(record->name);
        free(record->setting);
        free(record);
        record = next;
    }
    free(GROUPS.name);
    free(GROUPS.setting);
    GROUPS = group();
    CHOICE_INDEX.clear();
    GROUP_INDEX.clear();
}

std::unordered_map<std::string_view, std::vector<std::string>> ChoicesByGroup() {
    std::unordered_map<std::string_view, std::vector<std::string>> choices;
    for (choice_record *C = &CATS; C; C = C->next)
        if (C->name) choices[C->group].push_back(C->name);
    return choices;
}

/*
 * Keeps the catalogue of groups and choices together with two indexes from a name to the position
 * of its first record, so that find_group and find_choice answer without walking the records. The
 * const lookups forward to the non-const ones, which change nothing. Lookups by group and name,
 * and the grouping of choices for the window, walk the choice records instead.
 */
#include "game_setup.h"

#include <string_view>
#include <unordered_map>
#include <utility>

std::string in_installation(const directories &places, std::string name) {
    return places.installation + "/" + name;
}

group &catalogue::add_group(std::string name) {
    // emplace leaves an existing key alone, so a repeated name keeps pointing at its first record.
    // The index holds a position, not a pointer, so it stays valid as the vector grows.
    first_group.emplace(name, groups.size());
    groups.push_back({std::move(name), std::nullopt, std::nullopt});
    return groups.back();
}

choice_record &catalogue::add_choice(std::string group, std::string name) {
    first_choice.emplace(name, choices.size());
    choices.push_back({std::move(group), std::move(name), std::nullopt});
    return choices.back();
}

template <typename Record>
static Record *first_of(std::vector<Record> &records,
                        const std::unordered_map<std::string, size_t> &index,
                        const std::string &name) {
    auto found = index.find(name);
    return found == index.end() ? nullptr : &records[found->second];
}

group *catalogue::find_group(const std::string &name) {
    return first_of(groups, first_group, name);
}

const group *catalogue::find_group(const std::string &name) const {
    return const_cast<catalogue *>(this)->find_group(name);
}

choice_record *catalogue::find_choice(const std::string &name) {
    return first_of(choices, first_choice, name);
}

const choice_record *catalogue::find_choice(const std::string &name) const {
    return const_cast<catalogue *>(this)->find_choice(name);
}

choice_record *catalogue::group_choice(const std::string &group, const std::string &name) {
    for (choice_record &C : choices)
        if (C.group == group && C.name == name) return &C;
    return nullptr;
}

const choice_record *catalogue::group_choice(const std::string &group,
                                             const std::string &name) const {
    return const_cast<catalogue *>(this)->group_choice(group, name);
}

std::string catalogue::info_of(const std::string &name) const {
    const choice_record *record = find_choice(name);
    return record && record->info ? *record->info : name;
}

std::unordered_map<std::string_view, std::vector<std::string>>
choices_by_group(const catalogue &cat) {
    std::unordered_map<std::string_view, std::vector<std::string>> choices;
    // The keys are views of each record's group string, so the map is good only while the
    // catalogue's choices are neither changed nor moved.
    for (const choice_record &C : cat.choices) choices[C.group].push_back(C.name);
    return choices;
}

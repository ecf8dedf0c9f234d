#include "group_scans.h"

#include <algorithm>

// Counts the opening line's block for each choice it names, then for each group it names:
// whether the block is live, and which of the group's choices it leaves out.
// A block that names none of the groups' choices is noted with its line, so that a run of
// picks can tell whether it left the block as the game read it.
static void count_opening(multi_group_scan &scan, long line, const line_parts &opening, bool live) {
    scan.touched.clear();
    any_block_name(opening, [&](std::string_view name) {
        auto found = scan.owners.find(name);
        if (found == scan.owners.end()) return false;
        for (auto [group, choice] : found->second) {
            std::vector<bool> &named = scan.named[group];
            if (named.empty()) {
                named.assign(scan.groups[group].choices.size(), false);
                scan.touched.push_back(group);
            }
            named[choice] = true;
            scan.states[group][choice].count(live);
        }
        return false;
    });
    if (scan.touched.empty()) scan.others.push_back({line, live});
    for (size_t group : scan.touched) {
        group_blocks &blocks = scan.groups[group];
        std::vector<bool> &named = scan.named[group];
        blocks.any_live |= live;
        for (size_t i = 0; i < named.size(); ++i) {
            if (live && !named[i]) blocks.in_every_live[i] = false;
            if (!live && named[i]) blocks.in_a_commented[i] = true;
        }
        named.clear();
    }
}

multi_group_scan::multi_group_scan(const std::vector<std::vector<std::string>> &choices)
    : named(choices.size()), scan(listener) {
    for (const std::vector<std::string> &own : choices) {
        groups.push_back({own,
                          {},
                          false,
                          std::vector<bool>(own.size(), true),
                          std::vector<bool>(own.size(), false)});
        states.emplace_back(own.size());
    }
    // The names point into `groups`, which keeps its size from here on.
    for (size_t group = 0; group < groups.size(); ++group)
        for (size_t choice = 0; choice < groups[group].choices.size(); ++choice)
            owners[groups[group].choices[choice]].push_back({group, choice});
    listener.opened = [this](long line, const line_parts &opening, bool live) {
        count_opening(*this, line, opening, live);
    };
}

void feed_groups(multi_group_scan &scan, const char *data, size_t size) {
    feed_blocks(scan.scan, data, size);
}

std::vector<group_blocks> finish_groups(multi_group_scan &scan) {
    finish_blocks(scan.scan);
    for (size_t group = 0; group < scan.groups.size(); ++group)
        for (size_t choice = 0; choice < scan.states[group].size(); ++choice)
            if (scan.states[group][choice].any)
                scan.groups[group].states[scan.groups[group].choices[choice]] =
                    scan.states[group][choice];
    return scan.groups;
}

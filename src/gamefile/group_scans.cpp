/*
 * Tallies how the blocks of many groups stand, in one pass of a block scan. The constructor lays
 * out per-group and per-choice counters and an index from each choice name to every group and
 * position that has it, then hooks count_opening into the scan's listener. feed_groups passes text
 * to the scan. finish_groups ends the scan, works out whether each choice is named in every live
 * block, and hands the groups over. groups_in_order drives this over the game file and compares
 * each group's current choice with its set line and its blocks.
 */
#include "group_scans.h"

#include <algorithm>
#include <glib/gi18n.h>
#include <optional>
#include <unistd.h>

#include "file_reasons.h"
#include "header_reader.h"
#include "text_form.h"

// Counts the opening line's block for each choice it names, then for each group it names:
// whether the block is live, and which of the group's choices it names.
// A block that names none of the groups' choices is noted with its line, so that a run of
// picks can tell whether it left the block as the game read it.
static void count_opening(multi_group_scan &scan, long line, const line_parts &opening, bool live) {
    // Only the scratch lists are emptied here: the named and group_named flags were already reset
    // at the end of the previous call.
    scan.touched.clear();
    scan.named_now.clear();
    any_block_name(opening, [&](std::string_view name) {
        auto found = scan.owners.find(name);
        if (found == scan.owners.end()) return false;
        for (auto [group, choice] : found->second) {
            scan.states[group][choice].count(live);
            // The flag keeps a choice that is named twice on one line from being counted twice in
            // live_naming, which would spoil the comparison with live_blocks.
            if (scan.named[group][choice]) continue;
            scan.named[group][choice] = true;
            scan.named_now.push_back({group, choice});
            if (scan.group_named[group]) continue;
            scan.group_named[group] = true;
            scan.touched.push_back(group);
        }
        return false;
    });
    // Example: an opening line that names only unknown names leaves touched empty, so the block is
    // kept in others with its line and liveness.
    if (scan.touched.empty()) scan.others.push_back({line, live});
    for (size_t group : scan.touched) {
        scan.groups[group].any_live |= live;
        // This is counted once per group per block, however many of the group's choices the line
        // names.
        scan.live_blocks[group] += live;
        scan.group_named[group] = false;
    }
    for (auto [group, choice] : scan.named_now) {
        if (live)
            ++scan.live_naming[group][choice];
        else
            scan.groups[group].in_a_commented[choice] = true;
        // Clearing the flags here, for only the choices just set, leaves them all false for the
        // next line without walking every choice.
        scan.named[group][choice] = false;
    }
}

multi_group_scan::multi_group_scan(const std::vector<std::vector<std::string>> &choices)
    : live_blocks(choices.size()), group_named(choices.size()), scan(listener) {
    for (const std::vector<std::string> &own : choices) {
        groups.push_back({own,
                          {},
                          false,
                          std::vector<bool>(own.size(), true),
                          std::vector<bool>(own.size(), false)});
        states.emplace_back(own.size());
        live_naming.emplace_back(own.size());
        named.emplace_back(own.size());
    }
    // The names point into `groups`, which keeps its size from here on.
    for (size_t group = 0; group < groups.size(); ++group)
        for (size_t choice = 0; choice < groups[group].choices.size(); ++choice)
            owners[groups[group].choices[choice]].push_back({group, choice});
    // The lambda captures this, which is why copies are refused: a copy would still send its
    // openings to the original.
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
        for (size_t choice = 0; choice < scan.states[group].size(); ++choice) {
            group_blocks &blocks = scan.groups[group];
            // Example: a group with 3 live blocks and a choice named in all 3 gives 3 == 3, so
            // true. A group with no live blocks gives 0 == 0, so every one of its choices counts
            // as in every live block.
            blocks.in_every_live[choice] =
                scan.live_naming[group][choice] == scan.live_blocks[group];
            if (scan.states[group][choice].any)
                blocks.states[blocks.choices[choice]] = scan.states[group][choice];
        }
    // After the move, scan.groups no longer holds the results.
    return std::move(scan.groups);
}

or_failure<std::vector<bool>> groups_in_order(game_setup &setup) {
    const char *name = setup.settings.config_file.c_str();
    // This opens the path that the earlier header reading settled on: the installed copy when
    // game_file_installed is set, not the plain name again.
    unique_fd file(open_regular_file(AT_FDCWD, game_file_path(setup).c_str()));
    if (!file) return unreadable(setup.places, name);
    or_failure<game_text> text = read_game_text(file.fd, name);
    if (!text.ok()) return text.error();
    int fd = text->fd();
    auto settings = read_settings(setup.settings, fd);
    if (!settings.ok()) return settings.error();
    catalogue &cat = setup.choices;
    auto by_group = choices_by_group(cat);
    std::vector<std::vector<std::string>> choices;
    // The by_group lookup inserts an empty list for a group with no choices, so positions in
    // choices match cat.groups one for one.
    for (const group &G : cat.groups) choices.push_back(by_group[G.name]);
    multi_group_scan scan(choices);
    // The scan reads from the descriptor's current offset, so the offset is put back to the start
    // first.
    if (lseek(fd, 0, SEEK_SET) != 0) return failed(_("Unable to read from %s\n"), name);
    char buffer[64 * 1024];
    // A count of 0 ends the loop at the end of the file. A negative count fails before anything
    // from that read is fed.
    for (ssize_t n; (n = read_some(fd, buffer, sizeof buffer)) != 0; feed_groups(scan, buffer, n))
        if (n < 0) return failed(_("Unable to read from %s\n"), name);
    std::vector<group_blocks> blocks = finish_groups(scan);
    std::vector<bool> in_order;
    for (size_t i = 0; i < cat.groups.size(); ++i) {
        const std::optional<std::string> &current = cat.groups[i].current;
        auto set = settings->find(cat.groups[i].name);
        // Example: current "b", a set line of "b" and consistent blocks give true. A group with no
        // set line, or one whose set line names "a", gives false whatever its blocks.
        in_order.push_back(current && set != settings->end() && set->second == *current &&
                           consistent_with(blocks[i], current));
    }
    return in_order;
}

// How the blocks of many groups stand, from one scan of a text: a run of picks reads the
// game file once, and watches its new text once, however many groups it switches.
#ifndef SETUP_GROUP_SCANS_H
#define SETUP_GROUP_SCANS_H

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "failure.h"
#include "game_setup.h"
#include "live_blocks.h"

// A block's opening line, and whether the game reads the block.
struct block_at {
    long line;
    bool live;
    bool operator==(const block_at &other) const {
        return line == other.line && live == other.live;
    }
};

// For each group, from its choices in list order, how the blocks that name them stand; and
// the blocks that name none of their choices.
struct multi_group_scan {
    std::vector<group_blocks> groups;
    std::vector<std::vector<choice_blocks>> states;
    // Each choice name, with the groups that have it and its place among their choices.
    std::unordered_map<std::string_view, std::vector<std::pair<size_t, size_t>>> owners;
    // For each group, its live blocks, and for each of its choices the live blocks that
    // name it: a choice is in every live block when the two counts agree. Counting keeps a
    // block's cost to the names it gives, however many choices its groups have.
    std::vector<long> live_blocks;
    std::vector<std::vector<long>> live_naming;
    // The choices that the opening line being scanned names, each once, and the groups
    // that it names, so that only they are looked at.
    std::vector<std::vector<bool>> named;
    std::vector<std::pair<size_t, size_t>> named_now;
    std::vector<bool> group_named;
    std::vector<size_t> touched;
    std::vector<block_at> others; // in the order of their lines
    block_listener listener;
    block_scan scan;
    explicit multi_group_scan(const std::vector<std::vector<std::string>> &choices);
    multi_group_scan(const multi_group_scan &) = delete;
    multi_group_scan &operator=(const multi_group_scan &) = delete;
};

void feed_groups(multi_group_scan &scan, const char *data, size_t size);
// Each group's blocks, in the order the groups were given. Ends the scan: they are handed
// over, not copied, since a group of many choices makes a large copy.
std::vector<group_blocks> finish_groups(multi_group_scan &scan);

// For each group of the setup's catalogue, in its order, whether it is in order: it has
// a current choice (read beforehand), its set line names that choice, and every block of
// the group is live exactly when it names it; so a pick of its current choice would
// change nothing. From one scan of the game file; fails when it cannot be read.
or_failure<std::vector<bool>> groups_in_order(game_setup &setup);

#endif

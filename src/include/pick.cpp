// The pick that the window and the command line make. What the game reads decides: the
// group's current choice is found from its live blocks, and the pick leaves the picked
// choice the group's one live choice.
#include "file.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "central.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "report.h"
#include "switcher.h"

static group_blocks group_blocks_in(const char *group, int fd) {
    std::optional<group_blocks> blocks = read_group_blocks(group, fd);
    if (!blocks) report_fatal("Unable to read from %s\n", CONFIG.config_file);
    return *blocks;
}

static unique_fd open_game_file() {
    std::string path = GameFilePath();
    unique_fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) report_fatal("Unable to read from %s\n", CONFIG.config_file);
    return fd;
}

static pass_chain repair_chain(const char *group, const char *choice,
                               const std::vector<std::string_view> &others) {
    return {{{2, choice, group, 0, &others}}, 1, {}, {}};
}

// The passes of a pick. A group whose blocks agree with its current choice gets the two
// passes that switch the old choice off and the new one on, which change no more than
// they must; any other group is repaired block by block.
static pass_chain chain_for(const char *group, const char *choice, const group_blocks &blocks,
                            const std::optional<std::string> &current,
                            const std::vector<std::string_view> &others) {
    if (!consistent_with(blocks, current)) return repair_chain(group, choice, others);
    const char *old =
        current && *current != choice ? GetGroupChoice(group, current->c_str())->name : nullptr;
    if (!old) return {{{2, choice, group, 0}}, 1, {}, {}};
    return {{{1, old, group, 0}, {2, choice, group, 0}}, 2, {}, {}};
}

pick_outcome PickChoice(const char *group, const char *choice) {
    file_turn turn = take_turn(GameFilePath());
    std::optional<std::string> set = read_setting(group);
    group_blocks before = group_blocks_in(group, open_game_file().fd);
    std::optional<std::string> current = current_choice(before.choices, before.states, set);
    if (current == choice && consistent_with(before, current) && (!set || set == current))
        return {pick_result::unchanged, current};

    std::vector<std::string_view> others;
    for (std::string_view name : before.choices)
        if (name != choice) others.push_back(name);
    // The new text must leave the picked choice the one live choice of its group; `after`
    // keeps how it stands.
    std::optional<group_blocks> after;
    auto leaves_one_live_choice = [&](int fd) {
        after = group_blocks_in(group, fd);
        return consistent_with(*after, std::string(choice));
    };
    pass_chain chain = chain_for(group, choice, before, current, others);
    pick_result result = rewrite(turn, chain, leaves_one_live_choice);
    // Stray comment markers can defeat the two switches where a repair of every block
    // still works.
    if (result == pick_result::refused && chain.passes[0].repairs == nullptr) {
        chain = repair_chain(group, choice, others);
        result = rewrite(turn, chain, leaves_one_live_choice);
    }
    if (result == pick_result::refused)
        report("Unable to switch %s to %s: the game file's blocks would not leave it the one "
               "live choice of the group. Run setup --check to find the fault.\n",
               group, choice);
    if (result != pick_result::switched) return {result, current};
    // Read back rather than assumed: a choice without blocks in a group without a set line
    // is not what the file says.
    return {result, current_choice(after->choices, after->states, read_setting(group))};
}

// The pick that the window and the command line make. What the game reads decides: the
// group's current choice is found from its live blocks, and the pick leaves the picked
// choice the group's one live choice.
#include "file.h"

#include <cstring>
#include <fcntl.h>
#include <glib/gi18n.h>
#include <unistd.h>

#include "central.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "outside_changes.h"
#include "report.h"
#include "switcher.h"

static group_blocks group_blocks_in(const char *group, int fd) {
    std::optional<group_blocks> blocks = read_group_blocks(group, fd);
    if (!blocks) report_fatal(_("Unable to read from %s\n"), CONFIG.config_file);
    return *blocks;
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
    const char *old = current && *current != choice ? current->c_str() : nullptr;
    if (!old) return {{{2, choice, group, 0}}, 1, {}, {}};
    return {{{1, old, group, 0}, {2, choice, group, 0}}, 2, {}, {}};
}

// One attempt, on the file as it stands; none when another program changed the file
// before the attempt was done, so that the next one decides again from what it left.
static std::optional<pick_outcome> pick_once(const char *group, const char *choice) {
    file_turn turn = take_turn(GameFilePath());
    game_source source = open_source(turn);
    if (!source.settled) return std::nullopt;
    std::optional<std::string> set = read_setting(group, source.fd.fd);
    group_blocks before = group_blocks_in(group, source.fd.fd);
    std::optional<std::string> current = current_choice(before.choices, before.states, set);
    if (current == choice && consistent_with(before, current) && (!set || set == current)) {
        if (!source_unchanged(source, turn)) return std::nullopt;
        return pick_outcome{pick_result::unchanged, current};
    }

    std::vector<std::string_view> others;
    for (std::string_view name : before.choices)
        if (name != choice) others.push_back(name);
    // The new text must leave the picked choice the one live choice of its group. It is
    // watched as it is written, so that no second read is needed; `after` keeps how it stands.
    std::optional<group_blocks> after;
    auto try_chain = [&](pass_chain &chain) {
        group_scan watch(before.choices);
        text_check check{[&](const char *data, size_t size) { feed_group(watch, data, size); },
                         [&] {
                             after = finish_group(watch);
                             return consistent_with(*after, std::string(choice));
                         }};
        return rewrite(turn, source, chain, &check);
    };
    pass_chain chain = chain_for(group, choice, before, current, others);
    rewrite_result result = try_chain(chain);
    // Stray comment markers can defeat the two switches where a repair of every block
    // still works.
    if (result == rewrite_result::refused && chain.passes[0].repairs == nullptr) {
        chain = repair_chain(group, choice, others);
        result = try_chain(chain);
    }
    switch (result) {
    case rewrite_result::changed:
        return std::nullopt;
    case rewrite_result::write_failed:
        return pick_outcome{pick_result::write_failed, current};
    case rewrite_result::refused:
        /* TRANSLATORS: %1$s is a group of the game's settings, %2$s one of its choices;
           "setup --check" is a command, not to be translated. */
        report(_("Unable to switch %1$s to %2$s: the game file's blocks would not leave it "
                 "the one live choice of the group. Run setup --check to find the fault.\n"),
               group, choice);
        return pick_outcome{pick_result::refused, current};
    case rewrite_result::written:
        break;
    }
    // Read back rather than assumed: a choice without blocks in a group without a set line
    // is not what the file says.
    return pick_outcome{pick_result::switched,
                        current_choice(after->choices, after->states, read_setting(group))};
}

// What the game reads of the group now, for a pick that gave up on a changing file.
static std::optional<std::string> current_choice_now(const char *group) {
    unique_fd fd(open_regular_file(AT_FDCWD, GameFilePath().c_str()));
    if (!fd) return std::nullopt;
    group_blocks blocks = group_blocks_in(group, fd.fd);
    return current_choice(blocks.choices, blocks.states, read_setting(group, fd.fd));
}

pick_outcome PickChoice(const char *group, const char *choice) {
    for (int attempt = 0;;) {
        if (std::optional<pick_outcome> outcome = pick_once(group, choice)) return *outcome;
        if (!another_attempt(attempt))
            return {pick_result::kept_changing, current_choice_now(group)};
    }
}

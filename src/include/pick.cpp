// The pick that the window and the command line make. What the game reads decides: the
// group's current choice is found from its live blocks, and the pick leaves the picked
// choice the group's one live choice.
#include "file.h"

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <glib/gi18n.h>
#include <memory>
#include <unistd.h>

#include "central.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "outside_changes.h"
#include "report.h"
#include "switcher.h"
#include "xml_judge.h"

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

static void keep_set_markers(pass_chain &chain) {
    for (int i = 0; i < chain.count; ++i) chain.passes[i].keep_set_markers = true;
}

// A chain run again starts outside every block, whatever the file's end left it in.
static void restart(pass_chain &chain) {
    for (int i = 0; i < chain.count; ++i) chain.passes[i].commenting = 0;
}

// What a pick starts from: the group's blocks in the old text, and its current choice.
struct pick_start {
    const char *group;
    const char *choice;
    group_blocks before;
    std::optional<std::string> set;
    std::optional<std::string> current;
    std::vector<std::string_view> others; // the group's other choices
};

static pick_start start_pick(const char *group, const char *choice, int fd) {
    pick_start start{group, choice, group_blocks_in(group, fd), read_setting(group, fd), {}, {}};
    start.current = current_choice(start.before.choices, start.before.states, start.set);
    for (std::string_view name : start.before.choices)
        if (name != choice) start.others.push_back(name);
    return start;
}

// Whether the file names the choice and its blocks agree: a pick writes nothing then.
static bool nothing_to_do(const pick_start &start) {
    return start.current == start.choice && consistent_with(start.before, start.current) &&
           (!start.set || start.set == start.current);
}

// A pick's new text as it is written: how the group's blocks stand in it, and whether the
// game's parser reads it. Its verdict, once the text is whole: accepted, or why not.
struct text_watch {
    group_scan group;
    xml_judge_ptr judge = start_judge();
    text_check check;
    std::optional<group_blocks> after;
    std::optional<xml_verdict> broken; // the parser's reason, when the text is refused for it
    text_watch(const pick_start &start, const std::function<bool()> &was_well_formed)
        : group(start.before.choices) {
        check.feed = [this](const char *data, size_t size) {
            feed_group(group, data, size);
            judge_feed(*judge, data, size);
        };
        check.accept = [this, &start, was_well_formed] {
            after = finish_group(group);
            xml_verdict verdict = judge_finish(*judge);
            // A file that the game's parser already rejects is picked as it always was.
            if (!verdict.well_formed && was_well_formed()) broken = verdict;
            return !broken && consistent_with(*after, std::string(start.choice));
        };
    }
};

// The tries of a pick, until one is not refused: its passes; then, where the new text
// would break the file's XML, the same with set lines keeping their comment markers; then
// a repair of every block of the group, likewise. `run` makes one chain's new text, handed
// to the check it is given, and returns how it went; `last` is the last try's watch.
template <typename Run>
static rewrite_result pick_tries(const pick_start &start,
                                 const std::function<bool()> &was_well_formed,
                                 std::unique_ptr<text_watch> &last, Run run) {
    auto try_chain = [&](pass_chain &chain) {
        last = std::make_unique<text_watch>(start, was_well_formed);
        restart(chain);
        return run(chain, last->check);
    };
    auto keep_markers_when_broken = [&](pass_chain &chain, rewrite_result result) {
        if (result != rewrite_result::refused || !last->broken) return result;
        keep_set_markers(chain);
        return try_chain(chain);
    };
    pass_chain chain =
        chain_for(start.group, start.choice, start.before, start.current, start.others);
    rewrite_result result = keep_markers_when_broken(chain, try_chain(chain));
    // Stray comment markers can defeat the two switches where a repair of every block
    // still works.
    if (result == rewrite_result::refused && chain.passes[0].repairs == nullptr) {
        chain = repair_chain(start.group, start.choice, start.others);
        result = keep_markers_when_broken(chain, try_chain(chain));
    }
    return result;
}

// Whether the old text, open on `fd`, is well-formed: asked only when a new text is not.
static std::function<bool()> old_verdict(int fd) {
    auto known = std::make_shared<std::optional<bool>>();
    return [fd, known] {
        if (!*known) {
            std::optional<xml_verdict> old = judge_file(fd);
            if (!old) report_fatal(_("Unable to read from %s\n"), CONFIG.config_file);
            *known = old->well_formed;
        }
        return **known;
    };
}

// Says, for a pick that went through, the lines of the group that no pick switches;
// returns what it said.
static std::string tell_unseen_markers(const char *group, const std::vector<long> &lines) {
    if (lines.empty()) return "";
    std::vector<std::string> numbers;
    for (long line : lines) numbers.push_back(std::to_string(line));
    const char *format =
        /* TRANSLATORS: %1$s lists line numbers ("7 and 9"), %2$s is the game file's name
           and %3$s a group of its settings; "#" is the mark that starts a marker line. */
        ngettext("Line %1$s of %2$s looks like a marker line of group %3$s's blocks, but blanks "
                 "stand before its #: no pick switches it, and the game goes on reading the "
                 "lines it would open or close.\n",
                 "Lines %1$s of %2$s look like marker lines of group %3$s's blocks, but blanks "
                 "stand before their #: no pick switches them, and the game goes on reading "
                 "the lines they would open or close.\n",
                 lines.size());
    std::string notice = formatted(format, listed(numbers).c_str(), CONFIG.config_file, group);
    report("%s", notice.c_str());
    notice.pop_back(); // its line end
    return notice;
}

static void tell_refusal(const char *group, const char *choice, const text_watch &last) {
    if (last.broken)
        /* TRANSLATORS: %1$s is a group of the game's settings, %2$s one of its choices, %3$ld
           a line of the game file and %4$s the XML parser's own (English) words for what
           would break there; "setup --check" is a command, not to be translated. */
        return report(_("Unable to switch %1$s to %2$s: line %3$ld of the game file would no "
                        "longer be XML that the game can read (%4$s). Run setup --check to find "
                        "the fault.\n"),
                      group, choice, last.broken->line, last.broken->error.c_str());
    /* TRANSLATORS: %1$s is a group of the game's settings, %2$s one of its choices;
       "setup --check" is a command, not to be translated. */
    report(_("Unable to switch %1$s to %2$s: the game file's blocks would not leave it "
             "the one live choice of the group. Run setup --check to find the fault.\n"),
           group, choice);
}

// One attempt, on the file as it stands; none when another program changed the file
// before the attempt was done, so that the next one decides again from what it left.
static std::optional<pick_outcome> pick_once(const char *group, const char *choice) {
    file_turn turn = take_turn(GameFilePath());
    game_source source = open_source(turn);
    if (!source.settled) return std::nullopt;
    pick_start start = start_pick(group, choice, source.fd.fd);
    if (nothing_to_do(start)) {
        if (!source_unchanged(source, turn)) return std::nullopt;
        return pick_outcome{pick_result::unchanged, start.current};
    }
    std::unique_ptr<text_watch> last;
    rewrite_result result = pick_tries(
        start, old_verdict(source.fd.fd), last,
        [&](pass_chain &chain, text_check &check) { return rewrite(turn, source, chain, &check); });
    switch (result) {
    case rewrite_result::changed:
        return std::nullopt;
    case rewrite_result::write_failed:
        return pick_outcome{pick_result::write_failed, start.current};
    case rewrite_result::refused:
        tell_refusal(group, choice, *last);
        return pick_outcome{pick_result::refused, start.current};
    case rewrite_result::written:
        break;
    }
    std::string notice = tell_unseen_markers(group, start.before.unseen_markers);
    // Read back rather than assumed: a choice without blocks in a group without a set line
    // is not what the file says.
    const group_blocks &after = *last->after;
    return pick_outcome{pick_result::switched,
                        current_choice(after.choices, after.states, read_setting(group)), notice};
}

// The first block of the group in a refused new text that is not in the form the pick
// wants: commented while it names the choice, or live while it names only others.
static long first_block_out_of_form(const pick_start &start, int fd, pass_chain &chain) {
    long found = 0;
    block_listener listener;
    listener.opened = [&](long line, const line_parts &opening, bool live) {
        bool picked = false, other = false;
        any_block_name(opening, [&](std::string_view name) {
            picked |= name == start.choice;
            for (std::string_view o : start.others) other |= name == o;
            return false;
        });
        if (!found && (picked ? !live : other && live)) found = line;
    };
    block_scan scan(listener);
    text_check check{[&](const char *data, size_t size) { feed_blocks(scan, data, size); },
                     [&] {
                         finish_blocks(scan);
                         return true;
                     }};
    restart(chain);
    switch_trial(chain, fd, check);
    return found;
}

std::optional<pick_refusal> TryPick(const char *group, const char *choice, int fd) {
    pick_start start = start_pick(group, choice, fd);
    if (nothing_to_do(start)) return std::nullopt;
    std::unique_ptr<text_watch> last;
    pass_chain last_chain{};
    rewrite_result result =
        pick_tries(start, old_verdict(fd), last, [&](pass_chain &chain, text_check &check) {
            last_chain = chain;
            return switch_trial(chain, fd, check) ? rewrite_result::written
                                                  : rewrite_result::refused;
        });
    if (result != rewrite_result::refused) return std::nullopt;
    if (last->broken)
        return pick_refusal{last->broken->line,
                            /* TRANSLATORS: %1$s is a choice, %2$s its group, and %3$s the
                               XML parser's own (English) words for what would break. */
                            formatted(_("a pick of %1$s in group %2$s is refused: it would break "
                                        "the game's XML here (%3$s)"),
                                      choice, group, last->broken->error.c_str())};
    return pick_refusal{first_block_out_of_form(start, fd, last_chain),
                        /* TRANSLATORS: %1$s is a choice, %2$s its group. */
                        formatted(_("a pick of %1$s in group %2$s is refused: this block of the "
                                    "group would not take the form the pick gives it"),
                                  choice, group)};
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

// The pick that the window and the command line make. What the game reads decides: each
// group's current choice is found from its live blocks, and the pick leaves the picked
// choice the group's one live choice, in a text that the game's XML parser still reads. A
// run of picks, however many groups it switches, reads the file once and replaces it once.
#include "pick.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <glib/gi18n.h>
#include <memory>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "backup.h"
#include "ending_signals.h"
#include "game_setup.h"
#include "group_scans.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "outside_changes.h"
#include "report.h"
#include "switcher.h"
#include "text_helpers.h"
#include "xml_judge.h"

// One group of a run of picks, as the file stood when the attempt began.
struct group_pick {
    const char *group;
    const char *choice;
    group_blocks before;
    std::optional<std::string> current;
    bool needed = false;                         // the file does not yet hold the choice as picked
    const std::string *from = nullptr;           // the only current choice to pick from, if any
    std::unordered_set<std::string_view> others; // the group's choices but the picked one
    std::optional<group_blocks> after;           // how the new text leaves the group's blocks
};

// Hands the file open on `fd`, from its start, to `feed` in pieces.
template <typename Feed>
static std::optional<failure> read_whole(const program_settings &settings, int fd, Feed feed) {
    std::vector<char> buffer(64 * 1024);
    if (lseek(fd, 0, SEEK_SET) != 0)
        return failed(_("Unable to read from %s\n"), settings.config_file.c_str());
    for (ssize_t n; (n = read_some(fd, buffer.data(), buffer.size())) != 0;) {
        if (n < 0) return failed(_("Unable to read from %s\n"), settings.config_file.c_str());
        feed(buffer.data(), n);
    }
    return std::nullopt;
}

static std::vector<std::vector<std::string>> choices_of(const std::vector<group_pick> &picks) {
    std::vector<std::vector<std::string>> choices;
    for (const group_pick &pick : picks) choices.push_back(pick.before.choices);
    return choices;
}

// Each group's blocks and setting as the source has them, and so its current choice and
// whether the pick has anything to write.
static void take_before(std::vector<group_pick> &picks, std::vector<group_blocks> &blocks,
                        const std::unordered_map<std::string, std::string> &settings) {
    for (size_t i = 0; i < picks.size(); ++i) {
        group_pick &pick = picks[i];
        pick.before = std::move(blocks[i]);
        auto found = settings.find(pick.group);
        std::optional<std::string> set;
        if (found != settings.end()) set = found->second;
        pick.current = current_choice(pick.before.choices, pick.before.states, set);
        pick.needed = pick.current != pick.choice || !consistent_with(pick.before, pick.current) ||
                      (set && set != pick.current);
        pick.others.clear();
        for (std::string_view name : pick.before.choices)
            if (name != pick.choice) pick.others.insert(name);
    }
}

// How each group stands in the source, read once for all of them, and the blocks that name
// none of their choices (`others`). The groups' choices come from the file's own header,
// not the catalogue read earlier, which the file may have left behind.
static std::optional<failure> read_before(const program_settings &program,
                                          std::vector<group_pick> &picks,
                                          std::vector<block_at> &others, int fd) {
    auto all_choices = read_all_choices(fd);
    if (!all_choices) return failed(_("Unable to read from %s\n"), program.config_file.c_str());
    for (group_pick &pick : picks) pick.before.choices = (*all_choices)[pick.group];
    auto settings = read_settings(program, fd);
    if (!settings.ok()) return settings.error();
    multi_group_scan scan(choices_of(picks));
    auto feed = [&](const char *data, size_t size) { feed_groups(scan, data, size); };
    if (std::optional<failure> error = read_whole(program, fd, feed)) return error;
    std::vector<group_blocks> blocks = finish_groups(scan);
    take_before(picks, blocks, *settings);
    others = std::move(scan.others);
    return std::nullopt;
}

// The passes of one group. A group whose blocks agree with its current choice gets the
// two passes that switch the old choice off and the new one on, which change no more
// than they must; any other group, or any when `repair`, is repaired block by block.
static void add_passes(pass_chain &chain, const group_pick &pick, bool repair) {
    if (repair || !consistent_with(pick.before, pick.current)) {
        chain.passes.push_back(repairing_pass(pick.choice, pick.group, pick.others));
        return;
    }
    if (pick.current && *pick.current != pick.choice)
        chain.passes.push_back(disabling_pass(pick.current->c_str(), pick.group));
    chain.passes.push_back(enabling_pass(pick.choice, pick.group));
}

static pass_chain chain_for(const std::vector<group_pick> &picks, bool repair) {
    pass_chain chain;
    for (const group_pick &pick : picks)
        if (pick.needed) add_passes(chain, pick, repair);
    return chain;
}

static bool any_needed(const std::vector<group_pick> &picks) {
    for (const group_pick &pick : picks)
        if (pick.needed) return true;
    return false;
}

// Whether some group's current choice is not the one that its pick may start from.
static bool moved_on(const std::vector<group_pick> &picks) {
    for (const group_pick &pick : picks)
        if (pick.from && pick.current != *pick.from) return true;
    return false;
}

// Whether some group gets the two switches rather than a repair.
static bool any_switched(const std::vector<group_pick> &picks) {
    for (const group_pick &pick : picks)
        if (pick.needed && consistent_with(pick.before, pick.current)) return true;
    return false;
}

// Reads the whole file open on `fd` into a string, for a diff.
static or_failure<std::string> text_of(const program_settings &settings, int fd) {
    std::string text;
    auto append = [&](const char *data, size_t size) { text.append(data, size); };
    if (std::optional<failure> error = read_whole(settings, fd, append)) return *error;
    return text;
}

// Whether the old text is well-formed, asked once a new text is not; or why it cannot be
// told.
using old_judgement = std::function<or_failure<bool>()>;

// The opening lines of blocks whose reading differs between `before` and `after`, both in
// the order of their lines: a block read in one and not the other, or live in one only.
static std::vector<long> changed_blocks(const std::vector<block_at> &before,
                                        const std::vector<block_at> &after) {
    std::vector<long> lines;
    size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && before[i].line < after[j].line)) {
            lines.push_back(before[i++].line);
        } else if (i == before.size() || after[j].line < before[i].line) {
            lines.push_back(after[j++].line);
        } else {
            if (before[i].live != after[j].live) lines.push_back(before[i].line);
            ++i, ++j;
        }
    }
    return lines;
}

// A run's new text as it is written: how each group's blocks stand in it, and whether the
// game's parser reads it. Its verdict, once the text is whole: accepted, or why not. Each
// pick's `after` keeps how its group stands.
struct text_watch {
    multi_group_scan groups;
    xml_judge_ptr judge = start_judge();
    text_check check;
    std::optional<xml_verdict> broken; // the parser's reason, when the text is refused for it
    // The lines that the passes could not rewrite without moving text into or out of a
    // comment, and the blocks of no picked group whose reading the new text changes.
    std::vector<stuck_line> stuck;
    std::vector<long> others_changed;
    // `new_text`, where given, keeps the new text for a diff: as the bytes on disk when
    // `text_as_bytes`, else as the readers read it.
    text_watch(std::vector<group_pick> &picks, const old_judgement &was_well_formed,
               std::string *new_text, bool text_as_bytes, const pass_chain &chain,
               const std::vector<block_at> &others_before)
        : groups(choices_of(picks)) {
        std::string *read_text = text_as_bytes ? nullptr : new_text;
        std::string *disk_text = text_as_bytes ? new_text : nullptr;
        check.feed = [this, read_text](const char *data, size_t size) {
            feed_groups(groups, data, size);
            if (read_text) read_text->append(data, size);
        };
        // The parser reads the bytes as they will be on disk, in the file's own encoding.
        check.feed_bytes = [this, disk_text](const char *data, size_t size) {
            judge_feed(*judge, data, size);
            if (disk_text) disk_text->append(data, size);
        };
        check.accept = [this, &picks, was_well_formed, &chain,
                        &others_before]() -> or_failure<bool> {
            std::vector<group_blocks> after = finish_groups(groups);
            stuck = chain.stuck;
            others_changed = changed_blocks(others_before, groups.others);
            xml_verdict verdict = judge_finish(*judge);
            // A file that the game's parser already rejects is picked as it always was.
            if (!verdict.well_formed) {
                or_failure<bool> was = was_well_formed();
                if (!was.ok()) return was.error();
                if (*was) broken = verdict;
            }
            bool accepted = !broken && stuck.empty() && others_changed.empty();
            for (size_t i = 0; i < picks.size(); ++i) {
                picks[i].after = std::move(after[i]);
                accepted &= consistent_with(*picks[i].after, std::string(picks[i].choice));
            }
            return accepted;
        };
    }
};

// A chain run again starts outside every block, whatever the file's end left it in.
static void restart(pass_chain &chain) {
    for (switch_pass &pass : chain.passes) pass.commenting = 0;
    chain.inside.clear();
}

// Whether a try went through to its verdict, and the verdict was a refusal.
static bool refused(const or_failure<rewrite_result> &result) {
    return result.ok() && *result == rewrite_result::refused;
}

// The tries of a run of picks, until one is not refused: their passes; then a repair of
// every block of the groups. `run` makes one chain's new text, handed to the check it is
// given, and returns how it went; `last` is the last try's watch, and `last_chain` its
// chain. `others` are the blocks of the source that name no choice of a picked group.
template <typename Run>
static or_failure<rewrite_result>
pick_tries(std::vector<group_pick> &picks, const std::vector<block_at> &others,
           const old_judgement &was_well_formed, std::string *new_text, bool text_as_bytes,
           std::unique_ptr<text_watch> &last, pass_chain &last_chain, Run run) {
    pass_chain chain = chain_for(picks, false);
    auto try_chain = [&]() {
        if (new_text) new_text->clear();
        last = std::make_unique<text_watch>(picks, was_well_formed, new_text, text_as_bytes, chain,
                                            others);
        restart(chain);
        last_chain = chain;
        return run(chain, last->check);
    };
    or_failure<rewrite_result> result = try_chain();
    // Stray comment markers can defeat the two switches where a repair of every block
    // still works.
    if (refused(result) && any_switched(picks)) {
        chain = chain_for(picks, true);
        result = try_chain();
    }
    return result;
}

// Whether the old text, open on `fd`, is well-formed: asked only when a new text is not.
static old_judgement old_verdict(const program_settings &settings, int fd) {
    auto known = std::make_shared<std::optional<bool>>();
    const char *name = settings.config_file.c_str();
    return [fd, known, name]() -> or_failure<bool> {
        if (!*known) {
            std::optional<xml_verdict> old = judge_file(fd);
            if (!old) return failed(_("Unable to read from %s\n"), name);
            *known = old->well_formed;
        }
        return **known;
    };
}

// The lines at which the passes of `group` got stuck for `reason`, each once, in order.
static std::vector<long> stuck_lines_of(const text_watch &last, const char *group,
                                        stuck_reason reason) {
    std::vector<long> lines;
    for (const stuck_line &stuck : last.stuck)
        if (stuck.reason == reason && strcmp(stuck.group, group) == 0 &&
            (lines.empty() || lines.back() != stuck.line))
            lines.push_back(stuck.line);
    return lines;
}

static std::vector<std::string> numbers_of(const std::vector<long> &lines) {
    std::vector<std::string> numbers;
    for (long line : lines) numbers.push_back(std::to_string(line));
    return numbers;
}

// What keeps a refused run from giving one group its choice.
enum class refusal_kind {
    closer_in_name,      // a set line cannot name a choice that holds "-->"
    text_beside_marker,  // text beside a marker would move into or out of a comment
    other_block_changed, // what the game reads of a block of no picked group would change
    xml_broken,          // the new text would no longer be XML that the game reads
    out_of_form,         // the group's blocks would not leave the choice its one live choice
};

struct refusal_reason {
    refusal_kind kind;
    std::vector<long> lines; // the lines at fault, in order; none for out_of_form
};

// Why the last try of a refused run refuses the pick of one group: none, one, or two (its
// set line and text beside a marker both stuck), in the order they are said. The pick's
// messages and --check's findings both come from here, so that they never disagree.
static std::vector<refusal_reason> refusal_reasons(const group_pick &pick, const text_watch &last) {
    std::vector<refusal_reason> reasons;
    std::vector<long> set_lines = stuck_lines_of(last, pick.group, stuck_reason::closer_in_name);
    std::vector<long> stuck = stuck_lines_of(last, pick.group, stuck_reason::text_beside_marker);
    if (!set_lines.empty()) reasons.push_back({refusal_kind::closer_in_name, set_lines});
    if (!stuck.empty()) {
        reasons.push_back({refusal_kind::text_beside_marker, stuck});
    } else if (!last.stuck.empty()) {
        // said for the groups whose passes got stuck
    } else if (!last.others_changed.empty() && pick.needed) {
        reasons.push_back({refusal_kind::other_block_changed, last.others_changed});
    } else if (last.broken && pick.needed) {
        reasons.push_back({refusal_kind::xml_broken, {last.broken->line}});
    } else if (!last.broken && last.others_changed.empty() && pick.after &&
               !consistent_with(*pick.after, std::string(pick.choice))) {
        reasons.push_back({refusal_kind::out_of_form, {}});
    }
    return reasons;
}

// The message of a refused pick for its user, who is told what to mend.
static std::string refusal_message(const group_pick &pick, const refusal_reason &reason,
                                   const text_watch &last) {
    const char *format = "";
    switch (reason.kind) {
    case refusal_kind::closer_in_name:
        /* TRANSLATORS: %1$s is a group of the game's settings, %2$s one of its choices
           and %3$s a line of the game file; "#set" is a word of the game's file, not to
           be translated. */
        format = _("Unable to switch %1$s to %2$s: the #set line on line %3$s "
                   "of the game file cannot name a choice that holds \"-->\", "
                   "which ends a comment. Rename the choice in the header, then "
                   "pick again.\n");
        // Said of its first line alone, as the set lines are one fault.
        return formatted(format, pick.group, pick.choice,
                         std::to_string(reason.lines.front()).c_str());
    case refusal_kind::text_beside_marker:
        format =
            /* TRANSLATORS: %1$s is a group of the game's settings, %2$s one of its choices
               and %3$s lists lines of the game file ("7 and 9"). */
            ngettext("Unable to switch %1$s to %2$s: line %3$s of the game file holds text "
                     "beside a marker, which the switch would move into or out of a "
                     "comment. Put the text on a line of its own, then pick again.\n",
                     "Unable to switch %1$s to %2$s: lines %3$s of the game file hold text "
                     "beside a marker, which the switch would move into or out of a "
                     "comment. Put the text on a line of its own, then pick again.\n",
                     reason.lines.size());
        return formatted(format, pick.group, pick.choice, listed(numbers_of(reason.lines)).c_str());
    case refusal_kind::other_block_changed:
        format =
            /* TRANSLATORS: %1$s is a group of the game's settings, %2$s one of its choices
               and %3$s lists lines of the game file ("7 and 9"); "#end" is a word of the
               game's file and "setup --check" a command, neither to be translated. */
            ngettext("Unable to switch %1$s to %2$s: it would change what the game reads of "
                     "the block that opens on line %3$s, which is no block of %1$s: the "
                     "blocks run together (an #end line missing, or a block inside "
                     "another). Run setup --check to find the fault.\n",
                     "Unable to switch %1$s to %2$s: it would change what the game reads of "
                     "the blocks that open on lines %3$s, which are no blocks of %1$s: the "
                     "blocks run together (an #end line missing, or a block inside "
                     "another). Run setup --check to find the fault.\n",
                     reason.lines.size());
        return formatted(format, pick.group, pick.choice, listed(numbers_of(reason.lines)).c_str());
    case refusal_kind::xml_broken:
        /* TRANSLATORS: %1$s is a group of the game's settings, %2$s one of its choices, %3$ld
           a line of the game file and %4$s the XML parser's own (English) words for what
           would break there; "setup --check" is a command, not to be translated. */
        format = _("Unable to switch %1$s to %2$s: line %3$ld of the game file "
                   "would no longer be XML that the game can read (%4$s). Run "
                   "setup --check to find the fault.\n");
        return formatted(format, pick.group, pick.choice, reason.lines.front(),
                         last.broken->error.c_str());
    case refusal_kind::out_of_form:
        break;
    }
    /* TRANSLATORS: %1$s is a group of the game's settings, %2$s one of its choices;
       "setup --check" is a command, not to be translated. */
    format = _("Unable to switch %1$s to %2$s: the game file's blocks would "
               "not leave it the one live choice of the group. Run setup "
               "--check to find the fault.\n");
    return formatted(format, pick.group, pick.choice);
}

// What a refused run says, group by group.
static std::vector<std::string> refusal_messages(const std::vector<group_pick> &picks,
                                                 const text_watch &last) {
    std::vector<std::string> said;
    for (const group_pick &pick : picks)
        for (const refusal_reason &reason : refusal_reasons(pick, last))
            said.push_back(refusal_message(pick, reason, last));
    return said;
}

// A run's outcome, so far without the groups' settings afterwards.
static picks_outcome outcome_from(pick_result result, const std::vector<group_pick> &picks) {
    picks_outcome outcome{result, {}, {}, {}, {}, {}, {}};
    for (const group_pick &pick : picks) outcome.before.push_back(pick.current);
    return outcome;
}

static picks_outcome outcome_of(pick_result result, const std::vector<group_pick> &picks) {
    picks_outcome outcome = outcome_from(result, picks);
    for (const group_pick &pick : picks) outcome.settings.push_back(pick.current);
    return outcome;
}

static picks_outcome outcome_saying(pick_result result, const std::vector<group_pick> &picks,
                                    std::vector<std::string> said) {
    picks_outcome outcome = outcome_of(result, picks);
    outcome.said = std::move(said);
    return outcome;
}

// What the game reads of each group once the new text is in place. Read back rather than
// assumed: a choice without blocks in a group without a set line is not what the file says.
static or_failure<picks_outcome> switched(const game_setup &setup,
                                          const std::vector<group_pick> &picks) {
    picks_outcome outcome = outcome_from(pick_result::switched, picks);
    unique_fd fd(open_regular_file(AT_FDCWD, game_file_path(setup).c_str()));
    std::unordered_map<std::string, std::string> settings;
    if (fd) {
        or_failure<game_text> text = read_game_text(fd.fd, setup.settings.config_file.c_str());
        if (!text.ok()) return text.error();
        auto read = read_settings(setup.settings, text->fd());
        if (!read.ok()) return read.error();
        settings = std::move(*read);
    }
    for (const group_pick &pick : picks) {
        auto found = settings.find(pick.group);
        std::optional<std::string> set;
        if (found != settings.end()) set = found->second;
        outcome.settings.push_back(current_choice(pick.after->choices, pick.after->states, set));
    }
    return outcome;
}

// A run whose new text is in place, or for a preview would be: what the game reads of each
// group.
static or_failure<picks_outcome> written_outcome(const game_setup &setup,
                                                 const std::vector<group_pick> &picks,
                                                 const pick_plan &plan) {
    if (!plan.write) return outcome_of(pick_result::switched, picks);
    return switched(setup, picks);
}

// A failure that came after messages of the run's: they are said first, as one message.
static failure said_before(const std::vector<std::string> &said, failure error) {
    std::string text;
    for (const std::string &message : said) text += message;
    error.message = text + error.message;
    return error;
}

// The change of an attempt in which some group needs its pick written; none when another
// program changed the file meanwhile.
static or_failure<std::optional<picks_outcome>>
change(const game_setup &setup, std::vector<group_pick> &picks, const std::vector<block_at> &others,
       const pick_plan &plan, const file_turn &turn, game_source &source) {
    // The texts of a diff are the file's bytes, so that the diff applies to the file; but
    // for a file in UTF-16, which a diff cannot show, the text as the readers read it.
    bool text_as_bytes = source.text.form.encoding == text_encoding::utf8;
    std::string old_text;
    if (plan.keep_texts) {
        or_failure<std::string> text =
            text_of(setup.settings, text_as_bytes ? source.fd.fd : source.text.fd());
        if (!text.ok()) return text.error();
        old_text = std::move(*text);
    }
    pending_backup backup;
    bool backing_up = plan.write && plan.backup_suffix;
    if (backing_up && !prepare_backup(turn, source.fd.fd, *plan.backup_suffix, backup)) {
        /* TRANSLATORS: %s is the backup's name, the game file's name and a suffix. */
        const char *format = _("Unable to make the backup %s; the game file is left as it was\n");
        return outcome_saying(
            pick_result::write_failed, picks,
            {formatted(format, (setup.settings.config_file + *plan.backup_suffix).c_str())});
    }
    // A signal that asks to end waits until the backup has its name, once the file is
    // replaced.
    std::optional<ending_signals_held> held;
    if (backing_up) held.emplace();
    std::string new_text;
    std::unique_ptr<text_watch> last;
    pass_chain last_chain;
    std::vector<std::string> said;
    or_failure<rewrite_result> result =
        pick_tries(picks, others, old_verdict(setup.settings, source.fd.fd),
                   plan.keep_texts ? &new_text : nullptr, text_as_bytes, last, last_chain,
                   [&](pass_chain &chain, text_check &check) {
                       if (!plan.write) return preview(setup, turn, source, chain, check);
                       return rewrite(setup, turn, source, chain, said, &check);
                   });
    if (!result.ok() || *result != rewrite_result::written) drop_backup(backup, turn);
    std::string backup_path;
    if (backing_up && result.ok() && *result == rewrite_result::written) {
        backup_path = put_backup_in_place(backup, turn);
        if (backup_path.empty())
            said.push_back(formatted(
                /* TRANSLATORS: %s is the game file's name. */
                _("%s is changed, but its old text could not be kept as its backup\n"),
                setup.settings.config_file.c_str()));
    }
    if (!result.ok()) return result.error();
    switch (*result) {
    case rewrite_result::changed:
        return std::nullopt;
    case rewrite_result::write_failed:
        return outcome_saying(pick_result::write_failed, picks, std::move(said));
    case rewrite_result::refused:
        return outcome_saying(pick_result::refused, picks, refusal_messages(picks, *last));
    case rewrite_result::written:
        break;
    }
    or_failure<picks_outcome> outcome = written_outcome(setup, picks, plan);
    if (!outcome.ok()) return said_before(said, outcome.error());
    outcome->said = std::move(said);
    outcome->old_text = std::move(old_text);
    outcome->new_text = std::move(new_text);
    outcome->backup = std::move(backup_path);
    return std::move(*outcome);
}

// One attempt, on the file as it stands; none when another program changed the file
// before the attempt was done, so that the next one decides again from what it left.
static or_failure<std::optional<picks_outcome>>
pick_once(const game_setup &setup, std::vector<group_pick> &picks, const pick_plan &plan) {
    file_turn turn = take_turn(game_file_path(setup));
    or_failure<game_source> source = open_source(setup, turn);
    if (!source.ok()) return source.error();
    if (!source->settled) return std::nullopt;
    std::vector<block_at> others;
    if (std::optional<failure> error =
            read_before(setup.settings, picks, others, source->text.fd()))
        return *error;
    bool from_elsewhere = moved_on(picks);
    if (from_elsewhere || !any_needed(picks)) {
        if (!source_unchanged(*source, turn)) return std::nullopt;
        return outcome_of(from_elsewhere ? pick_result::moved_on : pick_result::unchanged, picks);
    }
    return change(setup, picks, others, plan, turn, *source);
}

// What the game reads of each group now, for a run that gave up on a changing file.
static or_failure<picks_outcome> kept_changing(const game_setup &setup,
                                               const std::vector<group_pick> &picks) {
    picks_outcome outcome = outcome_from(pick_result::kept_changing, picks);
    unique_fd fd(open_regular_file(AT_FDCWD, game_file_path(setup).c_str()));
    if (!fd) {
        outcome.settings.resize(picks.size());
        return outcome;
    }
    or_failure<game_text> text = read_game_text(fd.fd, setup.settings.config_file.c_str());
    if (!text.ok()) return text.error();
    std::vector<group_pick> now = picks;
    std::vector<block_at> others;
    if (std::optional<failure> error = read_before(setup.settings, now, others, text->fd()))
        return *error;
    for (const group_pick &pick : now) outcome.settings.push_back(pick.current);
    return outcome;
}

// A group picked more than once ends with its last pick, as picks made one after the other
// would leave it. The picks keep pointers into `requests`.
static std::vector<group_pick> picks_for(const std::vector<pick_request> &requests) {
    std::vector<group_pick> picks;
    std::unordered_map<std::string_view, size_t> index;
    for (const pick_request &request : requests) {
        auto [at, added] = index.emplace(request.group, picks.size());
        if (added)
            picks.push_back(
                {request.group.c_str(), request.choice.c_str(), {}, {}, false, nullptr, {}, {}});
        picks[at->second].choice = request.choice.c_str();
        picks[at->second].from = request.from ? &*request.from : nullptr;
    }
    return picks;
}

// The attempts of a run, until one is done or they run out.
static or_failure<picks_outcome> attempts(const game_setup &setup, std::vector<group_pick> &picks,
                                          const pick_plan &plan) {
    for (int attempt = 0;;) {
        or_failure<std::optional<picks_outcome>> done = pick_once(setup, picks, plan);
        if (!done.ok()) return done.error();
        if (*done) return std::move(**done);
        if (!another_attempt(attempt)) {
            std::vector<std::string> said{kept_changing_text(setup)};
            or_failure<picks_outcome> outcome = kept_changing(setup, picks);
            if (!outcome.ok()) return said_before(said, outcome.error());
            outcome->said = std::move(said);
            return outcome;
        }
    }
}

or_failure<picks_outcome> pick_choices(const game_setup &setup,
                                       const std::vector<pick_request> &requests,
                                       const pick_plan &plan) {
    std::vector<group_pick> picks = picks_for(requests);
    or_failure<picks_outcome> outcome = attempts(setup, picks, plan);
    if (!outcome.ok()) return outcome;
    // Back to one value per request, in the order asked.
    std::unordered_map<std::string_view, size_t> index;
    for (size_t i = 0; i < picks.size(); ++i) index[picks[i].group] = i;
    std::vector<std::optional<std::string>> settings = std::move(outcome->settings);
    std::vector<std::optional<std::string>> before = std::move(outcome->before);
    outcome->settings.clear();
    outcome->before.clear();
    for (const pick_request &request : requests) {
        size_t i = index[request.group];
        outcome->settings.push_back(settings[i]);
        outcome->before.push_back(before[i]);
    }
    return outcome;
}

or_failure<pick_outcome> pick_choice_from(const game_setup &setup, const char *group,
                                          const char *choice, const char *from) {
    std::optional<std::string> only_from;
    if (from) only_from.emplace(from);
    or_failure<picks_outcome> outcome =
        pick_choices(setup, {pick_request{group, choice, std::move(only_from)}});
    if (!outcome.ok()) return outcome.error();
    return pick_outcome{outcome->result, outcome->settings[0], outcome->before[0],
                        std::move(outcome->said)};
}

or_failure<pick_outcome> pick_choice(const game_setup &setup, const char *group,
                                     const char *choice) {
    return pick_choice_from(setup, group, choice, nullptr);
}

// The first block of the group in a refused new text that is not in the form the pick
// wants: commented while it names the choice, or live while it names only others.
static or_failure<long> first_block_out_of_form(const program_settings &settings,
                                                const group_pick &pick, const game_text &text,
                                                pass_chain &chain) {
    long found = 0;
    block_listener listener;
    listener.opened = [&](long line, const line_parts &opening, bool live) {
        bool picked = false, other = false;
        any_block_name(opening, [&](std::string_view name) {
            picked |= name == pick.choice;
            other |= pick.others.count(name) > 0;
            return false;
        });
        if (!found && (picked ? !live : other && live)) found = line;
    };
    block_scan scan(listener);
    text_check check{[&](const char *data, size_t size) { feed_blocks(scan, data, size); },
                     [&]() -> or_failure<bool> {
                         finish_blocks(scan);
                         return true;
                     }};
    restart(chain);
    or_failure<bool> tried = switch_trial(settings, chain, text, check);
    if (!tried.ok()) return tried.error();
    return found;
}

// Why a pick is refused, as --check tells the file's author: the line to look at.
static or_failure<std::optional<pick_refusal>>
check_refusal(const program_settings &settings, const group_pick &pick,
              const refusal_reason &reason, const text_watch &last, pass_chain &last_chain,
              const game_text &text) {
    const char *choice = pick.choice, *group = pick.group;
    switch (reason.kind) {
    case refusal_kind::closer_in_name:
        return pick_refusal{reason.lines.front(),
                            /* TRANSLATORS: %1$s is a choice, %2$s its group; "#set" is a
                               word of the game's file, not to be translated. */
                            formatted(_("a pick of %1$s in group %2$s is refused: this #set line "
                                        "cannot name a choice that holds \"-->\", which ends a "
                                        "comment"),
                                      choice, group)};
    case refusal_kind::text_beside_marker:
        return pick_refusal{reason.lines.front(),
                            /* TRANSLATORS: %1$s is a choice, %2$s its group. */
                            formatted(_("a pick of %1$s in group %2$s is refused: text beside "
                                        "this line's marker would move into or out of a "
                                        "comment"),
                                      choice, group)};
    case refusal_kind::other_block_changed:
        return pick_refusal{reason.lines.front(),
                            /* TRANSLATORS: %1$s is a choice, %2$s its group. */
                            formatted(_("a pick of %1$s in group %2$s is refused: it would change "
                                        "what the game reads of this block, which is no block "
                                        "of the group"),
                                      choice, group)};
    case refusal_kind::xml_broken:
        return pick_refusal{reason.lines.front(),
                            /* TRANSLATORS: %1$s is a choice, %2$s its group, and %3$s the
                               XML parser's own (English) words for what would break. */
                            formatted(_("a pick of %1$s in group %2$s is refused: it would break "
                                        "the game's XML here (%3$s)"),
                                      choice, group, last.broken->error.c_str())};
    case refusal_kind::out_of_form:
        break;
    }
    or_failure<long> line = first_block_out_of_form(settings, pick, text, last_chain);
    if (!line.ok()) return line.error();
    return pick_refusal{*line,
                        /* TRANSLATORS: %1$s is a choice, %2$s its group. */
                        formatted(_("a pick of %1$s in group %2$s is refused: this block of the "
                                    "group would not take the form the pick gives it"),
                                  choice, group)};
}

// A try of the pick on the game's text, with nothing written.
static or_failure<rewrite_result> trial(const program_settings &settings, pass_chain &chain,
                                        const game_text &text, text_check &check) {
    or_failure<bool> accepted = switch_trial(settings, chain, text, check);
    if (!accepted.ok()) return accepted.error();
    return *accepted ? rewrite_result::written : rewrite_result::refused;
}

or_failure<std::optional<pick_refusal>> try_pick(const program_settings &settings,
                                                 const char *group, const char *choice,
                                                 const game_text &text) {
    std::vector<pick_request> requests{{group, choice}};
    std::vector<group_pick> picks = picks_for(requests);
    std::vector<block_at> others;
    if (std::optional<failure> error = read_before(settings, picks, others, text.fd()))
        return *error;
    if (!any_needed(picks)) return std::nullopt;
    std::unique_ptr<text_watch> last;
    pass_chain last_chain;
    or_failure<rewrite_result> result = pick_tries(
        picks, others, old_verdict(settings, text.file), nullptr, false, last, last_chain,
        [&](pass_chain &chain, text_check &check) { return trial(settings, chain, text, check); });
    if (!result.ok()) return result.error();
    if (*result != rewrite_result::refused) return std::nullopt;
    std::vector<refusal_reason> reasons = refusal_reasons(picks[0], *last);
    if (reasons.empty()) return std::nullopt;
    // The author is sent to the first line at fault.
    auto earliest = std::min_element(
        reasons.begin(), reasons.end(), [](const refusal_reason &a, const refusal_reason &b) {
            return !a.lines.empty() && (b.lines.empty() || a.lines.front() < b.lines.front());
        });
    return check_refusal(settings, picks[0], *earliest, *last, last_chain, text);
}

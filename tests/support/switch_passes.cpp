/*
 * Drives single switcher passes with nothing judged. Each attempt takes a turn on the game file,
 * opens its source and rewrites it through a chain holding only this pass. If the file changed
 * meanwhile, the attempt is retried until another_attempt refuses.
 */
#include "switch_passes.h"

#include "header_reader.h"
#include "outside_changes.h"
#include "replace.h"
#include "report.h"
#include "switcher.h"

// One attempt at a pass; false when another program changed the file meanwhile.
static or_failure<bool> modify_once(const game_setup &setup, int setting, char *name, char *group) {
    file_turn turn = take_turn(game_file_path(setup));
    or_failure<game_source> source = open_source(setup, turn);
    if (!source.ok()) return source.error();
    // An unsettled source counts as changed meanwhile and leads to another attempt.
    if (!source->settled) return false;
    pass_chain chain;
    chain.passes.push_back({setting, name, group, 0});
    std::vector<std::string> said;
    or_failure<rewrite_result> result = rewrite(setup, turn, *source, chain, said);
    // Messages are reported before the result is checked, so they show even when the rewrite
    // failed.
    report_each(setup.messages, said);
    if (!result.ok()) return result.error();
    return *result != rewrite_result::changed;
}

std::optional<failure> switch_choice_blocks(const game_setup &setup, int setting, char *name,
                                            char *group) {
    for (int attempt = 0;;) {
        or_failure<bool> done = modify_once(setup, setting, name, group);
        if (!done.ok()) return done.error();
        if (*done) return std::nullopt;
        // When the attempts run out, the pass reports this and ends without a failure.
        if (!another_attempt(attempt)) {
            report(setup.messages, "%s", kept_changing_text(setup).c_str());
            return std::nullopt;
        }
    }
}

std::optional<failure> enable_choice(const game_setup &setup, char *name, char *group) {
    return switch_choice_blocks(setup, LIVE_FORM, name, group);
}
std::optional<failure> disable_choice(const game_setup &setup, char *name, char *group) {
    return switch_choice_blocks(setup, COMMENTED_FORM, name, group);
}

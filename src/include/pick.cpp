// The pick that the window and the command line make.
#include "file.h"

#include <cstring>

#include "central.h"
#include "header_reader.h"
#include "outside_changes.h"
#include "switcher.h"

// One attempt, on the file as it stands; none when another program changed the file
// before the attempt was done, so that the next one decides again from what it left.
static std::optional<pick_outcome> pick_once(const char *group, const char *choice) {
    file_turn turn = take_turn(GameFilePath());
    game_source source = open_source(turn);
    if (!source.settled) return std::nullopt;
    std::optional<std::string> current = read_setting(group, source.fd.fd);
    catagory *old = current ? GetGroupChoice(group, current->c_str()) : nullptr;
    if (old && strcmp(old->name, choice) == 0) {
        if (!source_unchanged(source, turn)) return std::nullopt;
        return pick_outcome{pick_result::unchanged, current};
    }

    pass_chain chain{{{2, choice, group, 0}}, 1, {}, {}};
    if (old) chain = {{{1, old->name, group, 0}, {2, choice, group, 0}}, 2, {}, {}};
    switch (rewrite(turn, source, chain)) {
    case rewrite_result::changed:
        return std::nullopt;
    case rewrite_result::write_failed:
        return pick_outcome{pick_result::write_failed, current};
    case rewrite_result::written:
        break;
    }
    // Read back rather than assumed: a group without a set line still has none.
    return pick_outcome{pick_result::switched, read_setting(group)};
}

pick_outcome PickChoice(const char *group, const char *choice) {
    for (int attempt = 0;;) {
        if (std::optional<pick_outcome> outcome = pick_once(group, choice)) return *outcome;
        if (!another_attempt(attempt)) return {pick_result::kept_changing, read_setting(group)};
    }
}

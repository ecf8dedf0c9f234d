// The pick that the window and the command line make.
#include "file.h"

#include <cstring>

#include "central.h"
#include "header_reader.h"
#include "switcher.h"

pick_outcome PickChoice(const char *group, const char *choice) {
    file_turn turn = take_turn(GameFilePath());
    std::optional<std::string> current = read_setting(group);
    catagory *old = current ? GetGroupChoice(group, current->c_str()) : nullptr;
    if (old && strcmp(old->name, choice) == 0) return {pick_result::unchanged, current};

    pass_chain chain{{{2, choice, group, 0}}, 1, {}, {}};
    if (old) chain = {{{1, old->name, group, 0}, {2, choice, group, 0}}, 2, {}, {}};
    if (!rewrite(turn, chain)) return {pick_result::write_failed, current};
    // Read back rather than assumed: a group without a set line still has none.
    return {pick_result::switched, read_setting(group)};
}

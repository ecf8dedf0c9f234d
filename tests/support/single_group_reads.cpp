/*
 * Rebuilds, one group at a time, the readings that the program makes for every group at once.
 * read_group_blocks reads the choices that the file's header lists and rewinds. It then streams
 * the file through a block scan, whose listener (set up in group_scan) records how each of the
 * group's choices stands in the blocks. finish_group closes the scan and returns the result.
 * read_setting and read_current_choices open the file on a descriptor of their own and pass it
 * through read_game_text before handing the text to the shared readers.
 */
#include "single_group_reads.h"

#include <unistd.h>
#include <vector>

#include "block_lines.h"
#include "descriptors.h"
#include "file_lookup.h"
#include "file_reasons.h"
#include "header_reader.h"
#include "text_form.h"

namespace {

// How the blocks of the group with `choices` stand in a text fed in pieces.
struct group_scan {
    // The reading being built: in_every_live starts true and in_a_commented false for every
    // choice, and the listener only lowers or raises them.
    group_blocks blocks;
    std::vector<choice_blocks> states;
    // Which choices the block now opening names; it is cleared at every opening.
    std::vector<bool> named;
    block_listener listener;
    // Declared after listener, so that the listener exists when scan(listener) is built.
    block_scan scan;
    explicit group_scan(std::vector<std::string> choices);
    // The listener's callback captures this, so a copy would still update the original.
    group_scan(const group_scan &) = delete;
    group_scan &operator=(const group_scan &) = delete;
};

group_scan::group_scan(std::vector<std::string> choices)
    : blocks{std::move(choices), {}, false, {}, {}}, states(blocks.choices.size()),
      named(blocks.choices.size()), scan(listener) {
    size_t count = blocks.choices.size();
    blocks.in_every_live.assign(count, true);
    blocks.in_a_commented.assign(count, false);
    // For choices {a, b}, a live block naming only a clears in_every_live for b, and a commented
    // block naming b sets in_a_commented for b.
    listener.opened = [this, count](long, const line_parts &opening, bool live) {
        named.assign(count, false);
        bool any = false;
        any_block_name(opening, [&](std::string_view name) {
            for (size_t i = 0; i < count; ++i) {
                if (blocks.choices[i] != name) continue;
                named[i] = any = true;
                states[i].count(live);
            }
            return false;
        });
        // Blocks that name none of the group's choices leave the reading unchanged.
        if (!any) return;
        blocks.any_live |= live;
        for (size_t i = 0; i < count; ++i) {
            if (live && !named[i]) blocks.in_every_live[i] = false;
            if (!live && named[i]) blocks.in_a_commented[i] = true;
        }
    };
}

group_blocks finish_group(group_scan &scan) {
    finish_blocks(scan.scan);
    // Only the states that report any are entered, keyed by the choice's name.
    for (size_t i = 0; i < scan.states.size(); ++i)
        if (scan.states[i].any) scan.blocks.states[scan.blocks.choices[i]] = scan.states[i];
    return scan.blocks;
}

} // namespace

std::optional<group_blocks> read_group_blocks(const char *group, int fd) {
    auto all_choices = read_all_choices(fd);
    // read_all_choices has read from fd, so the scan has to start again at offset 0; failing
    // either step yields no reading.
    if (!all_choices || lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
    group_scan scan((*all_choices)[group]);
    char buffer[65536];
    // read_some gives 0 at the end of the file and a negative count on failure; each positive
    // count is fed in after the body's check.
    for (ssize_t n; (n = read_some(fd, buffer, sizeof buffer)) != 0;
         feed_blocks(scan.scan, buffer, n))
        if (n < 0) return std::nullopt;
    return finish_group(scan);
}

or_failure<std::optional<std::string>> read_setting(const game_setup &setup, const char *group) {
    const char *name = setup.settings.config_file.c_str();
    unique_fd fd(open_fd_here_or_installed(setup.places, name, nullptr));
    if (!fd) return unreadable(setup.places, name);
    or_failure<game_text> text = read_game_text(fd.fd, name);
    if (!text.ok()) return text.error();
    auto settings = read_settings(setup.settings, text->fd());
    if (!settings.ok()) return settings.error();
    auto found = settings->find(group);
    // A group with no set line gives an empty value, which differs from a failure.
    if (found == settings->end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
}

bool switch_one_line(switch_pass &pass, std::string_view line, std::string &out) {
    std::string cut;
    // The text put in cut is discarded, and switch_line's result is inverted.
    return !switch_line(pass, line, out, cut);
}

or_failure<std::vector<broken_group>> read_current_choices(game_setup &setup) {
    // Opened relative to the current directory, with no search of the installation, unlike
    // read_setting.
    unique_fd fd(open_regular_file(AT_FDCWD, game_file_path(setup).c_str()));
    if (!fd) return unreadable(setup.places, setup.settings.config_file.c_str());
    or_failure<game_text> text = read_game_text(fd.fd, setup.settings.config_file.c_str());
    if (!text.ok()) return text.error();
    return read_current_choices_from(setup.settings, setup.choices, text->fd());
}

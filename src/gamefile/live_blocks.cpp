#include "live_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib/gi18n.h>
#include <unistd.h>
#include <vector>

#include "file_lookup.h"
#include "file_reasons.h"
#include "game_setup.h"
#include "header_reader.h"
#include "report.h"
#include "text_form.h"
#include "text_helpers.h"

static void scan_line(block_scan &scan, std::string_view text) {
    scan.line = scan.xml.line;
    if (scan.first_line && text.substr(0, BYTE_ORDER_MARK_SIZE) == BYTE_ORDER_MARK) {
        scan_xml(scan.xml, text.data(), BYTE_ORDER_MARK_SIZE);
        text.remove_prefix(BYTE_ORDER_MARK_SIZE);
    }
    scan.first_line = false;
    xml_place at_marker = xml_place::markup;
    line_parts parts = parse_line_in(scan.xml, text, scan.cut, &at_marker);
    ++scan.xml.line; // the line end, which the line is given without
    switch (parts.kind) {
    case line_kind::opening:
        if (at_marker != xml_place::markup && scan.open.empty() && scan.listener.enclosed)
            scan.listener.enclosed(scan.line, at_marker);
        scan.open.push_back(scan.line);
        if (scan.listener.opened) scan.listener.opened(scan.line, parts, reads_markup(scan.xml));
        return;
    case line_kind::end:
        if (scan.listener.ended) scan.listener.ended(scan.line, !scan.open.empty());
        scan.open.clear();
        return;
    case line_kind::plain:
    case line_kind::set:
        if (!scan.open.empty() && scan.listener.inside) scan.listener.inside(scan.line, text);
        return;
    }
}

// Takes the complete lines of [begin, end) and returns where the unfinished last one
// starts. Unless every line is asked for, only the lines that hold a "#" are taken apart;
// the scanner goes over the others in one stretch.
static const char *scan_lines(block_scan &scan, const char *begin, const char *end) {
    const bool every_line = bool(scan.listener.inside);
    const char *p = begin;
    for (;;) {
        const char *mark = every_line ? p : static_cast<const char *>(memchr(p, '#', end - p));
        if (!mark) mark = end;
        auto nl = static_cast<const char *>(memchr(mark, '\n', end - mark));
        if (!nl) break;
        auto before = static_cast<const char *>(memrchr(p, '\n', mark - p));
        const char *line = before ? before + 1 : p;
        scan_xml(scan.xml, p, line - p);
        if (line != begin) scan.first_line = false;
        scan_line(scan, std::string_view(line, nl - line));
        p = nl + 1;
    }
    // The lines without a "#" before the unfinished one.
    auto last = static_cast<const char *>(memrchr(p, '\n', end - p));
    const char *rest = last ? last + 1 : p;
    scan_xml(scan.xml, p, rest - p);
    if (rest != begin) scan.first_line = false;
    return rest;
}

void feed_blocks(block_scan &scan, const char *data, size_t size) {
    const char *end = data + size;
    // The line left unfinished by the last piece is finished by this one.
    if (!scan.held.empty()) {
        auto nl = static_cast<const char *>(memchr(data, '\n', size));
        scan.held.append(data, nl ? nl : end);
        if (!nl) return;
        scan_line(scan, scan.held);
        scan.held.clear();
        data = nl + 1;
    }
    const char *rest = scan_lines(scan, data, end);
    scan.held.assign(rest, end);
}

void finish_blocks(block_scan &scan) {
    // A last line without a line end is a line all the same.
    if (!scan.held.empty()) scan_line(scan, scan.held);
    scan.held.clear();
    if (scan.listener.unclosed)
        for (long line : scan.open) scan.listener.unclosed(line);
    if (scan.listener.left_open && !reads_markup(scan.xml))
        scan.listener.left_open(scan.xml.opened_line, scan.xml.place);
}

// Hands the file open on `fd`, from its current offset on, to `feed` in pieces; false
// when it cannot be read.
template <typename Feed> static bool read_in_pieces(int fd, Feed feed) {
    std::vector<char> buffer(64 * 1024);
    for (ssize_t n; (n = read_some(fd, buffer.data(), buffer.size())) != 0;) {
        if (n < 0) return false;
        feed(buffer.data(), n);
    }
    return true;
}

bool scan_blocks(int fd, const block_listener &listener) {
    block_scan scan(listener);
    if (!read_in_pieces(fd, [&](const char *data, size_t size) { feed_blocks(scan, data, size); }))
        return false;
    finish_blocks(scan);
    return true;
}

std::optional<block_states> read_block_states(int fd) {
    block_states states;
    block_listener listener;
    listener.opened = [&](long, const line_parts &opening, bool live) {
        any_block_name(opening, [&](std::string_view name) {
            states[std::string(name)].count(live);
            return false;
        });
    };
    if (!scan_blocks(fd, listener)) return std::nullopt;
    return states;
}

std::optional<std::string> current_choice(const std::vector<std::string> &choices,
                                          const block_states &states,
                                          const std::optional<std::string> &set) {
    std::optional<std::string> live;
    int all_live = 0;
    for (const std::string &choice : choices) {
        auto found = states.find(choice);
        if (found == states.end() || !found->second.all_live) continue;
        ++all_live;
        live = choice;
    }
    if (all_live == 1) return live;
    // A choice whose blocks are all commented is not in force, whatever the set line says;
    // one that the game reads in part is, when the set line names it: another group's
    // choice of the same name may hold the commented blocks.
    for (const std::string &choice : choices) {
        if (!set || *set != choice) continue;
        auto found = states.find(*set);
        if (found == states.end() || found->second.any_live) return set;
    }
    return std::nullopt;
}

bool consistent_with(const group_blocks &blocks, const std::optional<std::string> &choice) {
    if (!choice) return !blocks.any_live;
    auto found = std::find(blocks.choices.begin(), blocks.choices.end(), *choice);
    // A choice of another group: every block of this one must be commented.
    if (found == blocks.choices.end()) return !blocks.any_live;
    size_t i = found - blocks.choices.begin();
    return (!blocks.any_live || blocks.in_every_live[i]) && !blocks.in_a_commented[i];
}

static std::optional<broken_group> broken_state(const group &G,
                                                const std::vector<std::string> &choices,
                                                const block_states &states,
                                                const std::optional<std::string> &set) {
    // A choice is live when the game reads all of its blocks: one that shares a live block
    // with the choice in force, and has blocks of its own commented, is not.
    broken_group broken{G.name, {}, set};
    for (const std::string &choice : choices) {
        auto found = states.find(choice);
        bool live = found != states.end() && found->second.all_live;
        if (live && std::find(broken.live.begin(), broken.live.end(), choice) == broken.live.end())
            broken.live.emplace_back(choice);
    }
    if (broken.live.size() > 1) return broken;
    if (!broken.live.empty() || !set) return std::nullopt;
    auto found = states.find(*set);
    bool set_all_commented = found != states.end() && !found->second.any_live &&
                             std::find(choices.begin(), choices.end(), *set) != choices.end();
    if (set_all_commented) return broken;
    return std::nullopt;
}

or_failure<std::vector<broken_group>> read_current_choices_from(const program_settings &program,
                                                                catalogue &cat, int fd) {
    auto settings = read_settings(program, fd);
    if (!settings.ok()) return settings.error();
    std::optional<block_states> states;
    if (lseek(fd, 0, SEEK_SET) == 0) states = read_block_states(fd);
    if (!states) return failed(_("Unable to read from %s\n"), program.config_file.c_str());

    auto choices = choices_by_group(cat);
    std::vector<broken_group> broken;
    for (group &G : cat.groups) {
        std::optional<std::string> set;
        auto found = settings->find(G.name);
        if (found != settings->end()) set = found->second;
        const std::vector<std::string> &own = choices[G.name];
        G.current = current_choice(own, *states, set);
        if (auto state = broken_state(G, own, *states, set)) broken.push_back(*state);
    }
    return broken;
}

or_failure<std::vector<broken_group>> read_game_header_with_choices(game_setup &setup) {
    or_failure<opened_game_text> opened = open_game_text(setup);
    if (!opened.ok()) return opened.error();
    const game_text &text = opened->text;
    catalogue read;
    if (!reread_game_header_from(read, text.fd()))
        return failed(_("Unable to read from %s\n"), setup.settings.config_file.c_str());
    setup.choices = std::move(read);
    return read_current_choices_from(setup.settings, setup.choices, text.fd());
}

std::string broken_group_text(const broken_group &broken) {
    const char *group = broken.group.c_str();
    std::string text =
        broken.live.empty()
            /* TRANSLATORS: %1$s is a group of the game's settings, %2$s the choice that its
               "#set" line names; "#set" is a word of the game's file, not to be translated. */
            ? formatted(_("The game reads no choice of %1$s, though its #set line names %2$s."),
                        group, broken.set->c_str())
            /* TRANSLATORS: %1$zu counts the choices (two or more), %2$s is the group and
               %3$s lists the choices: "A, B and C". */
            : formatted(ngettext("The game reads %1$zu choice of %2$s at once: %3$s.",
                                 "The game reads %1$zu choices of %2$s at once: %3$s.",
                                 broken.live.size()),
                        broken.live.size(), group, listed(broken.live).c_str());
    return text + formatted(_(" Picking a choice for %s repairs it.\n"), group);
}

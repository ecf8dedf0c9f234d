// Runs switcher passes and picks over arbitrary files and checks what they may change,
// and the XML scanner and the parser's judgement on the same files.
//
// An input is a request line, "<form> <name> <group>", followed by the game's file: the
// form is "1" (commented) or "2" (live), taken from the parity of the first byte, and a
// missing name or group is empty.
#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "block_lines.h"
#include "descriptors.h"
#include "fuzz_support.h"
#include "game_setup.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "pick.h"
#include "single_group_reads.h"
#include "switch_passes.h"
#include "switcher.h"
#include "text_form.h"
#include "xml_judge.h"
#include "xml_scan.h"

// Files up to this size also go through the real pass over the file, which is slower.
static const size_t FILE_PASS_LIMIT = 1024;

// The settings and the catalogue that every input is tried with, made once.
static game_setup &fuzz_setup() {
    static game_setup setup;
    return setup;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    game_setup &setup = fuzz_setup();
    enter_private_dir();
    silence_program_diagnostics();
    setup.settings.config_file = "game.conf";
    setup.settings.temp_file = "game.temp";
    return 0;
}

struct pass_request {
    int setting;
    std::string name;
    std::string group;
};

static pass_request parse_request(std::string_view line) {
    pass_request request{!line.empty() && (line[0] & 1) ? 1 : 2, "", ""};
    size_t name_at = std::min(line.find(' '), line.size());
    line.remove_prefix(std::min(name_at + 1, line.size()));
    size_t group_at = std::min(line.find(' '), line.size());
    request.name = line.substr(0, group_at);
    line.remove_prefix(std::min(group_at + 1, line.size()));
    request.group = line.substr(0, line.find(' '));
    // Names come from the header, where a CR ends a line: none holds one.
    for (std::string *name : {&request.name, &request.group})
        name->erase(std::min(name->find('\r'), name->size()));
    return request;
}

// The lines of a file without their "\n"; a last line without one counts.
static std::vector<std::string_view> split_lines(std::string_view file) {
    std::vector<std::string_view> lines;
    while (!file.empty()) {
        size_t end = std::min(file.find('\n'), file.size());
        lines.push_back(file.substr(0, end));
        file.remove_prefix(std::min(end + 1, file.size()));
    }
    return lines;
}

static std::string run_pass(int setting, const pass_request &request, std::string_view file) {
    switch_pass pass{setting, request.name.c_str(), request.group.c_str(), 0};
    std::string out, cut;
    xml_scanner xml;
    // A line whose marker the parser reads as text stays as it stands.
    for (std::string_view line : split_lines(file)) {
        if (parse_line_in(xml, line, cut).kind == line_kind::plain)
            out.append(line).append("\n");
        else
            switch_one_line(pass, line, out);
    }
    return out;
}

// What a pass over the real file writes: the file's text as the readers read it (UTF-8,
// LF ends), a byte order mark at its start kept as it is and the lines after it rewritten,
// a last line without a line end given none, encoded back into the file's own encoding and
// line ends. None when the program does not read the file.
static std::optional<std::string> run_file_pass(int setting, const pass_request &request,
                                                std::string_view file) {
    or_failure<decoded_text> decoded = decode_text(file);
    if (!decoded.ok()) return std::nullopt;
    std::string_view text = decoded->text;
    std::string out;
    if (text.substr(0, BYTE_ORDER_MARK_SIZE) == BYTE_ORDER_MARK) {
        out = BYTE_ORDER_MARK;
        text.remove_prefix(BYTE_ORDER_MARK_SIZE);
    }
    out += run_pass(setting, request, text);
    if (!text.empty() && text.back() != '\n') out.pop_back();
    if (decoded->form.plain) return out;
    text_encoder encoder(decoded->form);
    std::string encoded;
    encode_text(encoder, out.data(), out.size(), encoded);
    require(encoding_finished(encoder), "a rewritten text encodes back");
    return encoded;
}

// The text less every comment marker and every blank: what a rewrite of a marker line
// must keep, in order.
static std::string without_markers(std::string_view text) {
    std::string kept(text);
    for (std::string marker : {"<!--", "-->"})
        for (size_t at; (at = kept.find(marker)) != std::string::npos;)
            kept.erase(at, marker.size());
    kept.erase(
        std::remove_if(kept.begin(), kept.end(), [](char c) { return c == ' ' || c == '\t'; }),
        kept.end());
    return kept;
}

// A rewritten set line names the pass's choice after its group, every byte before and after
// its value as it stood.
static void check_set_line(const pass_request &request, int setting, const line_parts &parts,
                           std::string_view line, std::string_view body) {
    std::string choice = setting == 1 ? "none" : request.name.c_str();
    std::string_view tail = line.substr(parts.words_end);
    std::string set = "#set " + std::string(request.group.c_str()) +
                      (choice.empty() && tail.substr(0, 1) == " " ? "" : " ") + choice;
    require(body.substr(0, parts.hash) == line.substr(0, parts.hash) &&
                body.substr(parts.hash, set.size()) == set && body.size() >= tail.size() &&
                body.substr(body.size() - tail.size()) == tail,
            "a set line changes only its value");
}

static void check_line(const pass_request &request, int setting, int before, int after,
                       std::string_view line, std::string_view out) {
    require(!out.empty() && out.find('\n') == out.size() - 1, "one line in, one line out");
    require(after == 0 || after == setting, "the state is outside or inside a block of the pass");
    std::string_view body = out.substr(0, out.size() - 1);
    if (body == line) return;

    std::string cut, body_cut;
    line_parts parts = parse_line(line, cut);
    require(parts.kind != line_kind::plain, "only marker and set lines are rewritten");
    if (parts.kind == line_kind::set) {
        require(before == after, "a set line leaves the state alone");
        require(set_group_of(line, parts) == request.group.c_str(),
                "only the pass's group's set line is rewritten");
        // The one exception: an empty group's line naming an empty choice ends in blanks
        // alone, which the header reader drops.
        std::string body_cut;
        line_parts written = parse_line(body, body_cut);
        require((written.kind == line_kind::set &&
                 set_group_of(body, written) == request.group.c_str()) ||
                    (request.group.c_str()[0] == '\0' && setting == 2 &&
                     request.name.c_str()[0] == '\0'),
                "a rewritten set line names its group as the header reader reads it");
        return check_set_line(request, setting, parts, line, body);
    }
    require(without_markers(body) == without_markers(line),
            "a rewritten marker line keeps every byte but its comment markers and their blanks");
    line_parts written = parse_line(body, body_cut);
    require(written.kind == parts.kind, "a rewritten marker line stays the kind it was");
    if (parts.kind == line_kind::end) {
        require(before == setting && after == 0, "an end line is rewritten when it closes a block");
        require(written.opener() == (setting == 2) && written.closer(), "an end line in the form");
        return;
    }
    require(after == setting, "a rewritten opening line stands inside a block of the pass");
    require(written.opener() && written.closer() == (setting == 2), "an opening line in the form");
}

static std::string checked_pass(int setting, const pass_request &request, std::string_view file) {
    switch_pass pass{setting, request.name.c_str(), request.group.c_str(), 0};
    std::vector<std::string_view> lines = split_lines(file);
    std::string whole, out;
    for (std::string_view line : lines) {
        int before = pass.commenting;
        out.clear();
        switch_one_line(pass, line, out);
        check_line(request, setting, before, pass.commenting, line, out);
        whole += out;
    }
    require(static_cast<size_t>(std::count(whole.begin(), whole.end(), '\n')) == lines.size(),
            "the output has as many lines as the input");
    return whole;
}

// Switching a choice off and on again (or on and off) reaches a file that further rounds
// give back unchanged, after a few rounds that bring its lines into the written forms.
static void check_rounds_settle(const pass_request &request, std::string file, int first) {
    size_t rounds = 4;
    for (size_t round = 0; round < rounds; ++round) {
        std::string next = run_pass(3 - first, request, run_pass(first, request, file));
        if (next == file) return;
        file = std::move(next);
    }
    require(false, "switching a choice off and on again settles");
}

// The pass over the real file, through the temporary file, writes what the line-by-line
// rewrite gives; on a file that the program does not read, it fails and writes nothing.
static void check_file_pass(const pass_request &request, std::string_view file,
                            const std::optional<std::string> &expected) {
    game_setup &setup = fuzz_setup();
    write_input(setup.settings.config_file.c_str(), file);
    std::string name = request.name, group = request.group;
    std::optional<failure> error =
        switch_choice_blocks(setup, request.setting, name.data(), group.data());
    if (!expected) {
        require(error.has_value(), "the file pass refuses a file that the program does not read");
        require(read_whole(setup.settings.config_file.c_str()) == file,
                "a refused file pass writes nothing");
        return;
    }
    require(!error, "the file pass reads the file and writes the temporary file");
    require(read_whole(setup.settings.config_file.c_str()) == expected,
            "the file pass writes the line rewrite");
    require(read_whole(setup.settings.temp_file.c_str()) == expected,
            "the temporary file holds the rewrite");
}

static group_blocks blocks_of(const char *group) {
    game_setup &setup = fuzz_setup();
    unique_fd fd(open(setup.settings.config_file.c_str(), O_RDONLY | O_CLOEXEC));
    or_failure<game_text> text = read_game_text(fd.fd, setup.settings.config_file.c_str());
    require(text.ok(), "the game file's text can be read");
    std::optional<group_blocks> blocks = read_group_blocks(group, text->fd());
    require(blocks.has_value(), "the game file can be scanned");
    return *blocks;
}

// The text that a pick writes where the group's blocks agree with its current choice: the
// two passes, old off and new on, or only the new one on without an old one; the file as
// it stands when the choice is current and its set line, if any, names it. None for a
// group that the pick has to repair.
static std::optional<std::string> expected_pick(const pass_request &request,
                                                std::string_view file) {
    game_setup &setup = fuzz_setup();
    const char *group = request.group.c_str();
    group_blocks before = blocks_of(group);
    const struct group *record = setup.choices.find_group(group);
    std::optional<std::string> set = record ? record->setting : std::nullopt;
    std::optional<std::string> current = current_choice(before.choices, before.states, set);
    if (!consistent_with(before, current)) return std::nullopt;
    // The program takes names as C strings: a NUL ends them.
    const std::string name = request.name.c_str();
    if (current == name && (!set || set == current)) return std::string(file);
    std::string on = *run_file_pass(2, request, file);
    if (!current || current == name) return on;
    return *run_file_pass(2, request, *run_file_pass(1, {1, *current, request.group}, file));
}

static bool well_formed(std::string_view text) {
    xml_judge_ptr judge = start_judge();
    judge_feed(*judge, text.data(), text.size());
    return judge_finish(*judge).well_formed;
}

// A pick leaves the picked choice the one live choice of its group, or refuses and writes
// nothing; a file that the game's parser reads stays readable. Where the group's blocks
// agreed with its current choice it writes what it always wrote, unless that would leave
// the group broken or the file unreadable.
static void check_pick(const pass_request &request, std::string_view file) {
    game_setup &setup = fuzz_setup();
    write_input(setup.settings.config_file.c_str(), file);
    or_failure<decoded_text> decoded = decode_text(file);
    if (!decoded.ok()) {
        require(read_game_header(setup).has_value(),
                "the header reader refuses what it cannot read");
        require(!pick_choice(setup, request.group.c_str(), request.name.c_str()).ok(),
                "a pick refuses a file that the program does not read");
        require(read_whole(setup.settings.config_file.c_str()) == file,
                "a refused file is not written");
        setup.choices = catalogue();
        return;
    }
    require(!read_game_header(setup), "the header of the game file can be read");
    std::optional<std::string> expected = expected_pick(request, file);
    const std::string name = request.name.c_str();
    const bool readable = well_formed(file);
    // A preview writes nothing, and keeps the text that the pick then writes.
    or_failure<picks_outcome> previewed =
        pick_choices(setup, {{request.group, name}}, {false, true});
    require(previewed.ok(), "a preview reads the file");
    const picks_outcome &preview = *previewed;
    require(read_whole(setup.settings.config_file.c_str()) == file, "a preview writes nothing");
    or_failure<pick_outcome> picked = pick_choice(setup, request.group.c_str(), name.c_str());
    require(picked.ok(), "a pick reads the file and writes the temporary file");
    const pick_outcome &outcome = *picked;
    std::string after = read_whole(setup.settings.config_file.c_str());
    require(preview.result == outcome.result, "a preview foresees the pick's result");
    // A diff shows UTF-8 files as they are, and UTF-16 ones as the readers read them.
    auto shown = [&](std::string_view bytes) {
        if (decoded->form.encoding == text_encoding::utf8) return std::string(bytes);
        return (*decode_text(bytes)).text;
    };
    if (preview.result == pick_result::switched)
        require(preview.old_text == shown(file) && preview.new_text == shown(after),
                "a preview keeps the old text and the text that the pick writes");
    if (outcome.result == pick_result::refused) {
        require(after == file, "a refused pick writes nothing");
    } else {
        require(consistent_with(blocks_of(request.group.c_str()), name),
                "a pick leaves the picked choice the one live choice of its group");
        require(!readable || well_formed(after), "a readable file stays readable");
        if (expected && after != *expected) {
            write_input(setup.settings.config_file.c_str(), *expected);
            require(!consistent_with(blocks_of(request.group.c_str()), name) ||
                        (readable && !well_formed(*expected)),
                    "a pick on an agreeing group writes both passes' text, unless that text "
                    "would not leave the choice the one live choice or the file readable");
        }
    }
    setup.choices = catalogue();
}

// The scanner ends where it ends whether the text comes whole or line by line, as the
// block scan feeds it.
static void check_scanner(std::string_view file) {
    xml_scanner whole, by_line;
    scan_xml(whole, file.data(), file.size());
    for (size_t at = 0; at < file.size();) {
        size_t end = std::min(file.find('\n', at), file.size() - 1) + 1;
        scan_xml(by_line, file.data() + at, end - at);
        at = end;
    }
    require(whole.place == by_line.place, "the scanner reads pieces as the whole");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view input = as_text(data, size);
    size_t request_end = std::min(input.find('\n'), input.size());
    pass_request request = parse_request(input.substr(0, request_end));
    std::string_view file = input.substr(std::min(request_end + 1, input.size()));

    check_scanner(file);
    // Whatever the file holds, hostile entities and deep nesting included, the parser's
    // judgement ends, within the parser's own limits.
    well_formed(file);
    // The passes see the text as the readers read it, where every CR and CRLF is an LF:
    // a line that holds a CR never reaches them.
    or_failure<decoded_text> decoded = decode_text(file);
    if (decoded.ok()) {
        checked_pass(request.setting, request, decoded->text);
        check_rounds_settle(request, decoded->text, 1);
        check_rounds_settle(request, decoded->text, 2);
    }
    if (file.size() <= FILE_PASS_LIMIT) {
        check_file_pass(request, file, run_file_pass(request.setting, request, file));
        check_pick(request, file);
    }
    return 0;
}

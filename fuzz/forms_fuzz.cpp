// Puts arbitrary game files into each encoding and line end that the program reads, and
// checks that the readers and a pick do on each form what they do on the file in UTF-8
// with LF ends: the same catalogue, the same result, and the same new text in the file's
// own form, so that every line the pick does not rewrite keeps its bytes.
//
// An input is a request line, "<form> <name> <group>", followed by the game's file with
// its carriage returns dropped: the form is the first byte's value modulo the number of
// forms.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "game_setup.h"
#include "header_reader.h"
#include "pick.h"
#include "text_encodings.h"
#include "xml_scan.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    enter_private_dir();
    silence_program_diagnostics();
    return 0;
}

// The size of the UTF-8 mark that the text starts with; 0 without one.
static size_t utf8_mark_size(std::string_view text) {
    return text.substr(0, BYTE_ORDER_MARK_SIZE) == BYTE_ORDER_MARK ? BYTE_ORDER_MARK_SIZE : 0;
}

// The text, with LF ends, in form `form`; none when it has no such form. Saved in UTF-16,
// a UTF-8 file's mark becomes UTF-16's, and a file without one gains it.
static std::optional<std::string> in_form(const std::string &text, unsigned form) {
    const std::string marked = utf8_mark_size(text) ? text : "\uFEFF" + text;
    switch (form) {
    case 0:
        return Crlf(text);
    case 1:
        return CrOnly(text);
    case 2:
        return MixedEnds(text);
    case 3:
        return Converted(Crlf(marked), "UTF-16LE");
    default:
        return Converted(marked, "UTF-16BE");
    }
}
static const unsigned FORMS = 5;

// The groups and their settings as the header reader stores them, in order.
static std::string catalogue_text(const catalogue &cat) {
    std::string text;
    for (const group &G : cat.groups)
        text.append(G.name).append("=").append(G.setting.value_or("-")).append("\n");
    for (const choice_record &C : cat.choices)
        text.append(C.group).append(":").append(C.name).append("\n");
    return text;
}

struct reading {
    bool loaded = false;
    std::string catalogue;
    std::optional<pick_result> result;
    std::string after;
};

static reading read_and_pick(const std::string &file, const std::string &group,
                             const std::string &choice) {
    write_input("game.conf", file);
    game_setup setup;
    setup.settings.config_file = "game.conf";
    setup.settings.temp_file = "game.temp";
    reading read;
    read.loaded = !read_game_header(setup);
    if (!read.loaded) return read;
    read.catalogue = catalogue_text(setup.choices);
    or_failure<pick_outcome> picked = pick_choice(setup, group.c_str(), choice.c_str());
    if (picked.ok()) read.result = picked->result;
    read.after = read_whole("game.conf");
    return read;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view input = as_text(data, size);
    if (input.empty()) return 0;
    size_t request_end = std::min(input.find('\n'), input.size());
    std::string_view request = input.substr(0, request_end);
    size_t name_at = std::min(request.find(' '), request.size());
    std::string name(request.substr(std::min(name_at + 1, request.size())));
    std::string group = name.substr(std::min(name.find(' ') + 1, name.size()));
    name = name.substr(0, name.find(' '));
    std::string text(input.substr(std::min(request_end + 1, input.size())));
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    // A declared encoding makes the parser read the same text otherwise in UTF-16.
    if (text.find("encoding") != std::string::npos) return 0;

    // The plain file is UTF-8: one that starts with UTF-16's mark is in a form already, whose
    // bytes a change of line ends would cut.
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) return 0;

    unsigned form = static_cast<unsigned char>(input[0]) % FORMS;
    // UTF-16 LE's mark followed by a NUL is UTF-32 LE's mark, which the program refuses.
    size_t first = utf8_mark_size(text);
    if (form == 3 && text.size() > first && text[first] == '\0') return 0;
    std::optional<std::string> formed = in_form(text, form);
    if (!formed) return 0;
    // A name that is no UTF-8 has no place in a UTF-16 file: such a pick fails there.
    if (!in_form(name + " " + group, form)) return 0;
    reading plain = read_and_pick(text, group, name);
    reading other = read_and_pick(*formed, group, name);
    if (!plain.loaded) return 0;
    require(other.loaded, "every form is read where the plain file is");
    require(plain.catalogue == other.catalogue, "the header reads the same in every form");
    require(plain.result == other.result, "a pick does the same in every form");
    if (!plain.result) return 0;
    std::optional<std::string> expected = in_form(plain.after, form);
    require(expected && other.after == *expected,
            "a pick writes the plain file's new text in the file's own form");
    return 0;
}

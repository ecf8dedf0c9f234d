/*
 * Splits one game-file line into the parts the header reader acts on. The results are views of the
 * line, not copies, so they last only as long as the line's text.
 */
#include "header_lines.h"

#include "text_helpers.h"

// How many bytes the header reader passes over in a line that starts with "<": "<!-- ".
static const size_t COMMENTED_LEAD = 5;

std::optional<header_directive> directive_in(std::string_view line) {
    // Everything from a NUL byte on is ignored, as it is by readers that take the line as a C
    // string.
    std::string_view text = line.substr(0, line.find('\0'));
    if (!text.empty() && text[0] == '<') {
        // A line that starts with "<" but is shorter than the lead holds no directive. The five
        // lead bytes are skipped as they stand.
        if (text.size() < COMMENTED_LEAD) return std::nullopt;
        text.remove_prefix(COMMENTED_LEAD);
    }
    // Example: "##x" and "<!-- ##x" give none, while "#set g v" gives keyword "set" and rest "g
    // v".
    if (text.empty() || text[0] != '#' || (text.size() > 1 && text[1] == '#')) return std::nullopt;
    text = without_trailing_blanks(text.substr(1));
    if (text.empty()) return std::nullopt;
    size_t space = text.find(' ');
    // substr(size) gives an empty view at the end of the text, so rest is empty rather than null.
    if (space == std::string_view::npos) return header_directive{text, text.substr(text.size())};
    return header_directive{text.substr(0, space), text.substr(space + 1)};
}

bool is_declaring_keyword(std::string_view keyword) {
    return keyword == "groups" || keyword == "cat" || keyword == "desc" || keyword == "endheader";
}

std::optional<set_words> set_words_in(std::string_view rest) {
    if (rest.empty()) return std::nullopt;
    size_t space = rest.find(' ');
    if (space == std::string_view::npos) return set_words{rest, rest.substr(rest.size())};
    return set_words{rest.substr(0, space), rest.substr(space + 1)};
}

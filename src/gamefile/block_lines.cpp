#include "block_lines.h"

#include <cstring>

#include "header_lines.h"
#include "text_helpers.h"

static const char BLANKS[] = " \t";

// The "#" that starts a marker's words: the first byte after the indentation, or the first
// after a comment opener and its blanks. Sets the end of the lead; npos when there is none.
static size_t find_hash(std::string_view text, size_t &lead_end) {
    size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return first;
    if (text[first] == '#') {
        lead_end = first;
        return first;
    }
    size_t opener = text.find("<!--");
    if (opener == std::string_view::npos) return opener;
    size_t hash = text.find_first_not_of(BLANKS, opener + 4);
    if (hash == std::string_view::npos || text[hash] != '#') return std::string_view::npos;
    lead_end = opener;
    return hash;
}

// Where the words end once the blanks before `end` are left out, never before `least`.
static size_t words_end_before(std::string_view text, size_t least, size_t end,
                               const char *blanks) {
    while (end > least && strchr(blanks, text[end - 1])) --end;
    return end;
}

// Where the names of an opening line's words end, as any_block_name reads them: at a word
// that begins with "<", or at an empty one (two spaces in a row).
static size_t names_end_in(std::string_view words) {
    for (size_t space = words.find(' '); space != std::string_view::npos;
         space = words.find(' ', space + 1))
        if (space + 1 < words.size() && (words[space + 1] == '<' || words[space + 1] == ' '))
            return space + 1;
    return words.size();
}

static void cut_words(std::string_view text, line_parts &parts, std::string &cut) {
    cut.assign(text.substr(parts.hash, parts.words_end - parts.hash));
    parts.W = cut.data();
    parts.rest = next_parm(parts.W);
}

// Takes `text` apart as a set line, where the header reader reads it as one that names a
// group: its words run from the "#" to the end of the value, or to the first "-->" after
// the group's name (less the blanks before it); a tab belongs to the word it follows.
static bool take_set_line(std::string_view text, line_parts &parts) {
    std::optional<header_directive> directive = directive_in(text);
    if (!directive || directive->keyword != "set") return false;
    std::optional<set_words> set = set_words_in(directive->rest);
    if (!set) return false;
    auto offset = [&](std::string_view piece) { return size_t(piece.data() - text.data()); };
    parts.kind = line_kind::set;
    parts.hash = offset(directive->keyword) - 1;
    parts.group_end = offset(set->group) + set->group.size();
    size_t end = offset(set->value) + set->value.size();
    size_t closer = text.find("-->", parts.group_end);
    if (closer != std::string_view::npos) {
        parts.words_end = words_end_before(text, parts.group_end, closer, BLANKS);
        parts.after = closer + 3;
    } else {
        parts.words_end = parts.after = end;
    }
    parts.names_end = parts.words_end;
    return true;
}

line_parts parse_line(std::string_view line, std::string &cut) {
    line_parts parts;
    // Words and markers are judged on the text before a NUL byte; the bytes from the NUL
    // on are kept as they stand.
    std::string_view text = line.substr(0, line.find('\0'));
    if (text.find('#') == std::string_view::npos) return parts;
    if (take_set_line(text, parts)) {
        cut_words(text, parts, cut);
        return parts;
    }
    size_t hash = find_hash(text, parts.lead_end);
    if (hash == std::string_view::npos) return parts;
    parts.hash = hash;
    size_t closer = text.find("-->", hash + 1);
    if (closer != std::string_view::npos) {
        parts.words_end = words_end_before(text, hash + 1, closer, BLANKS);
        parts.after = closer + 3;
    } else {
        parts.words_end = parts.after = words_end_before(text, hash + 1, text.size(), " \t\r\n");
    }
    std::string_view words = text.substr(hash, parts.words_end - hash);
    parts.names_end = hash + names_end_in(words);

    cut_words(text, parts, cut);
    if (!parts.rest || parts.W[1] == '#') return parts;
    std::string_view word = parts.W;
    // A "#set" line that the header reader does not take is no set line, nor any block's.
    if (word == "#set" || is_declaring_keyword(word.substr(1))) return parts;
    parts.kind = word == "#end" ? line_kind::end : line_kind::opening;
    return parts;
}

std::string_view set_group_of(std::string_view line, const line_parts &parts) {
    size_t group = parts.hash + strlen("#set ");
    return line.substr(group, parts.group_end - group);
}

line_parts parse_line_in(xml_scanner &xml, std::string_view line, std::string &cut,
                         xml_place *at_marker) {
    line_parts parts = parse_line(line, cut);
    if (parts.kind != line_kind::opening && parts.kind != line_kind::end) {
        scan_xml(xml, line.data(), line.size());
        return parts;
    }
    // Up to the opener's "<", or to the "#" of a bare marker: a cut there splits none of the
    // scanner's own markers.
    scan_xml(xml, line.data(), parts.lead_end);
    if (at_marker) *at_marker = xml.place;
    if (!reads_markers(xml)) parts.kind = line_kind::plain;
    scan_xml(xml, line.data() + parts.lead_end, line.size() - parts.lead_end);
    return parts;
}

bool holds_text(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    return bytes.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

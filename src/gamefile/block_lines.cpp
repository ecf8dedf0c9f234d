#include "block_lines.h"

#include <cstring>

#include "general.h"

static bool is_keyword(std::string_view W) { return W == "#groups" || W == "#cat" || W == "#desc"; }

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

// Where the words end once the blanks before `end` are left out, never before the "#".
static size_t words_end_before(std::string_view text, size_t hash, size_t end, const char *blanks) {
    while (end > hash + 1 && strchr(blanks, text[end - 1])) --end;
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

line_parts parse_line(std::string_view line, std::string &cut) {
    line_parts parts;
    // Words and markers are judged on the text before a NUL byte; the bytes from the NUL
    // on are kept as they stand.
    std::string_view text = line.substr(0, line.find('\0'));
    if (text.find('#') == std::string_view::npos) return parts;
    size_t hash = find_hash(text, parts.lead_end);
    if (hash == std::string_view::npos) return parts;
    parts.hash = hash;
    size_t closer = text.find("-->", hash + 1);
    if (closer != std::string_view::npos) {
        parts.words_end = words_end_before(text, hash, closer, BLANKS);
        parts.after = closer + 3;
    } else {
        parts.words_end = parts.after = words_end_before(text, hash, text.size(), " \t\r\n");
    }
    std::string_view words = text.substr(hash, parts.words_end - hash);
    parts.names_end = hash + names_end_in(words);

    cut.assign(words);
    parts.W = cut.data();
    parts.rest = next_parm(parts.W);
    if (!parts.rest || parts.W[1] == '#') return parts;
    std::string_view word = parts.W;
    if (word == "#endheader" || is_keyword(word)) return parts;
    parts.kind = word == "#end"   ? line_kind::end
                 : word == "#set" ? line_kind::set
                                  : line_kind::opening;
    // The header reader takes a set line only from the start of its line.
    if (parts.kind == line_kind::set && !parts.opener() && parts.lead_end != 0)
        parts.kind = line_kind::plain;
    // A set line's value runs to the end of the line as the header reader takes it, less
    // only spaces: a tab there belongs to the name, which a rewrite replaces whole.
    if (parts.kind == line_kind::set && !parts.closer())
        parts.words_end = parts.after = without_trailing_blanks(text).size();
    return parts;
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

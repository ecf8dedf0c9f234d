#include "block_lines.h"

#include <cstring>

#include "general.h"

static bool is_keyword(std::string_view W) { return W == "#groups" || W == "#cat" || W == "#desc"; }

line_parts parse_line(std::string_view line, std::string &cut) {
    line_parts parts;
    parts.trimmed = without_trailing_blanks(line);
    // Words and markers are judged on the text before a NUL byte; the bytes from the NUL
    // on are kept as they stand.
    std::string_view text = parts.trimmed.substr(0, parts.trimmed.find('\0'));
    parts.tail = parts.trimmed.substr(text.size());
    // Only a first word that begins with "#" makes a line anything but plain.
    if (text.find('#') == std::string_view::npos) return parts;

    cut.assign(text);
    char *start_write = cut.data();
    char *inner = xml_pre_chomp_comment(start_write);
    parts.opener = *inner != '\0';
    if (!parts.opener) {
        inner = start_write;
        start_write = cut.data() + cut.size();
    }
    parts.start_write = start_write;
    size_t inner_size = strlen(inner);
    parts.end_write = xml_chomp_comment(inner);
    // Without a closer the helper returns the end of the text, having cut nothing.
    parts.closer = parts.end_write != inner + inner_size;
    // The inner text as cut, read from the untouched line before its words are split.
    parts.mid = text.substr(inner - cut.data(), strlen(inner));
    parts.W = inner;
    parts.rest = next_parm(parts.W);

    if (!parts.rest || parts.W[0] != '#' || parts.W[1] == '#') return parts;
    std::string_view word = parts.W;
    if (word == "#endheader" || is_keyword(word)) return parts;
    parts.kind = word == "#end"   ? line_kind::end
                 : word == "#set" ? line_kind::set
                                  : line_kind::opening;
    return parts;
}

line_parts parse_unindented(std::string_view line, std::string &cut) {
    size_t indent = line.find_first_not_of(" \t");
    if (indent == 0 || indent == std::string_view::npos) return line_parts{};
    return parse_line(line.substr(indent), cut);
}

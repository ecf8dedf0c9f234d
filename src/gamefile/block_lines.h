// How a line of the game's file is taken apart: plain text, a block's opening or end line,
// or a set line, which is one where the header reader reads it (header_lines.h). The
// switcher and the block scan share it, so that both see the same blocks.
#ifndef SETUP_BLOCK_LINES_H
#define SETUP_BLOCK_LINES_H

#include <string>
#include <string_view>

#include "text_helpers.h"
#include "xml_scan.h"

enum class line_kind { plain, opening, end, set };

// A marker line is read as
//     LEAD [OPENER] WORDS [CLOSER] AFTER
// LEAD is what stands before the comment opener, or the blanks and tabs before a bare
// "#"; OPENER is "<!--" with the blanks after it; WORDS run from the "#" to the first
// "-->" (less the blanks before it) or to the end of the text; CLOSER is those blanks
// and the "-->"; AFTER is the rest of the line, trailing blanks and anything from a NUL
// byte on included. Each piece is kept as the author wrote it; a rewrite only puts in or
// takes out an opener or a closer.
struct line_parts {
    line_kind kind = line_kind::plain;
    // Offsets into the line: LEAD is [0, lead_end), OPENER [lead_end, hash), WORDS
    // [hash, words_end), CLOSER [words_end, after), AFTER [after, size).
    size_t lead_end = 0;
    size_t hash = 0;
    size_t words_end = 0;
    size_t after = 0;
    // Where the choice names of an opening line end within the line: the first word from
    // there on begins with "<", and is text that shares the line with the marker.
    size_t names_end = 0;
    // Where the group's name on a set line ends: a rewrite replaces what follows, up to the
    // end of the words.
    size_t group_end = 0;
    bool opener() const { return lead_end != hash; }
    bool closer() const { return words_end != after; }
    // The words, split in the cut buffer: the first one ("#" and the first name of an
    // opening line), and the rest after it.
    char *W = nullptr;
    char *rest = nullptr;
};

// Takes `line`, given without its line end, apart in `cut`, which a caller reuses for
// every line.
line_parts parse_line(std::string_view line, std::string &cut);

// The group that a set line names, as the header reader reads it.
std::string_view set_group_of(std::string_view line, const line_parts &parts);

// Takes `line` apart as parse_line does, with `xml` standing at the line's start, and moves
// `xml` over the line (not its line end). An opening or end line whose marker stands where
// the parser reads no comment marker (see reads_markers) is a plain line: the parser reads
// it as text, and no pick may change it. `at_marker`, where given, is set to where the
// marker of an opening or end line stands.
line_parts parse_line_in(xml_scanner &xml, std::string_view line, std::string &cut,
                         xml_place *at_marker = nullptr);

// Calls `take` with each choice name of an opening line, in order: the first word after
// its "#", then the further words up to one that begins with "<". Stops early and returns
// true when `take` does. Splits the words in place, so it runs once per line.
template <typename Take> bool any_block_name(const line_parts &line, Take take) {
    if (take(std::string_view(line.W + 1))) return true;
    for (char *word = line.rest, *after; word && *word && (after = next_parm(word)); word = after) {
        if (word[0] == '<') return false;
        if (take(std::string_view(word))) return true;
    }
    return false;
}

// Whether `bytes` hold anything that the parser reads as more than blanks: any byte but a
// space, tab, carriage return or line feed before the first NUL byte.
bool holds_text(std::string_view bytes);

#endif

// How a line of the game's file is taken apart: plain text, a block's opening or end line,
// or a set line. The switcher and the block scan share it, so that both see the same
// blocks.
#ifndef SETUP_BLOCK_LINES_H
#define SETUP_BLOCK_LINES_H

#include <string>
#include <string_view>

#include "general.h"

enum class line_kind { plain, opening, end, set };

struct line_parts {
    line_kind kind = line_kind::plain;
    std::string_view trimmed; // the line less its trailing blanks
    // The rest points into the cut buffer, for the kinds other than plain.
    std::string_view tail; // the bytes from a NUL byte on, kept as they stand
    std::string_view mid;  // the text between the comment markers, words unsplit
    char *start_write;     // what stood before the comment opener
    char *end_write;       // what stood after the comment closer
    char *W;               // the first word, "#" and the first name of an opening line
    char *rest;            // the words after it
    bool opener = false;   // the line has a comment opener before its first word
    bool closer = false;   // and a comment closer after it
};

// Takes `line`, given without its line end, apart in `cut`, which a caller reuses for
// every line.
line_parts parse_line(std::string_view line, std::string &cut);

// The line taken apart as `parse_line` would take it without the blanks and tabs that
// stand before it: plain when nothing stands before it. The switcher sees such a line as
// plain text, whatever it would be unindented.
line_parts parse_unindented(std::string_view line, std::string &cut);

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

#endif

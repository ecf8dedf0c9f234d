// How the header reader reads one line of the game file: the directive it holds, and the
// group and value of a "#set" line. The header reader, the block scan, the switcher and
// --check read lines through these alone, so that none of them takes a line for something
// that the others do not.
#ifndef SETUP_HEADER_LINES_H
#define SETUP_HEADER_LINES_H

#include <optional>
#include <string_view>

// A directive line taken apart, in views of the line.
struct header_directive {
    std::string_view keyword; // after the "#", up to the first space
    std::string_view rest;    // after that space, to the end of the text; empty without one
};

// The directive of `line` as the header reader reads it: a line that starts with "#", or
// with "<" and four more bytes before the "#" (the "<!-- " of a header inside a comment),
// but not with "##". Its text ends at a NUL byte and loses its trailing line feeds,
// carriage returns and spaces (a tab stays: it belongs to the last word). None when the
// line holds no directive, or nothing after its "#".
std::optional<header_directive> directive_in(std::string_view line);

// Whether `keyword` is one of the directives that declare the header: "groups", "cat",
// "desc" and "endheader". No block is named by them.
bool is_declaring_keyword(std::string_view keyword);

// The group and the value of a "#set" directive, in views of its rest.
struct set_words {
    std::string_view group; // up to the first space: words are split at the space alone
    std::string_view value; // after that space; empty without one
};

// The words of a "#set" directive's rest; none when the rest is empty, which names no group.
std::optional<set_words> set_words_in(std::string_view rest);

#endif

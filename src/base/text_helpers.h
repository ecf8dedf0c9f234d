// Text helpers shared by every reader and writer: word splitting, line trimming, and the
// names that a message lists.
#ifndef SETUP_TEXT_HELPERS_H
#define SETUP_TEXT_HELPERS_H

#include <string>
#include <string_view>
#include <vector>

// Cuts `string` at its first space and returns the text after it; without a space,
// returns the (empty) terminator. Returns null for an empty string.
char *next_parm(char *string);

// The blanks that end a line: line feeds, carriage returns and spaces.
inline bool is_trailing_blank(char c) { return c == '\n' || c == '\r' || c == ' '; }

// Removes trailing line feeds, carriage returns and spaces in place.
void chomp(char *string);

// The line without its trailing line feeds, carriage returns and spaces; NUL bytes are
// ordinary bytes here.
std::string_view without_trailing_blanks(std::string_view line);

// Names as a sentence lists them: "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string> &names);

#endif

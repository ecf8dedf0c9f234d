// How names of groups and choices are written where a line, a tab or an "=" would cut them:
// the backslash escapes of profiles, of --set's argument and of --list's cells, and the
// form in which a message shows text that holds bytes nobody can see.
#ifndef SETUP_NAME_ESCAPES_H
#define SETUP_NAME_ESCAPES_H

#include <cstddef>
#include <string>
#include <string_view>

// Where in a GROUP=CHOICE line a name stands.
enum class name_role { group, choice };

// The name as a profile line writes it. Escaped are a backslash (\\), a tab (\t), a line
// feed (\n) and a carriage return (\r); in a group also an "=" (\=), which would split the
// line there, and a leading "#" (\#), which would make it a comment; and as \xHH every
// other control byte, each byte that is not part of valid UTF-8, and a space at either
// end, which the reader would trim. A name that needs none of these is written as it is.
std::string profile_form(std::string_view name, name_role role);

// The name as a --list cell writes it: a tab, a line feed and a backslash escaped (\t, \n,
// \\), so that the cells and lines split where the list means them to.
std::string list_form(std::string_view name);

// Where a GROUP=CHOICE text splits: at its first "=" that no backslash escapes; npos when
// it has none.
size_t split_point(std::string_view text);

// The name that an escaped text stands for. A backslash that starts none of the escapes
// above (nor \x00, since no name holds a NUL byte) stays as it is, as it did before there
// were escapes.
std::string unescaped(std::string_view text);

// The text as a message shows it: a NUL byte as \0, a tab, line feed or carriage return
// as \t, \n or \r, every other control byte and each byte that is not part of valid UTF-8
// as \xHH; cut after `most` characters, with "…" in place of the rest.
std::string shown(std::string_view text, size_t most);

#endif

// The game file's groups as one JSON document, for programs that manage many machines.
#ifndef SETUP_JSON_LIST_H
#define SETUP_JSON_LIST_H

#include <string>
#include <string_view>

#include "game_setup.h"

// `bytes` as a JSON string, quotes included. Names come from the game file in whatever
// encoding its author used, while JSON is UTF-8: a byte that is not part of valid UTF-8
// becomes U+FFFD. Returns whether the bytes were valid UTF-8 already.
bool append_json_string(std::string &out, std::string_view bytes);

// The document that --list --json prints: the game file's path, the installation's own
// copy where the game file in use is another one, and each group once, in header order,
// with its choices, its current choice, the copy's choice and whether it is in order.
// Ends the process, as every reading of the game file does, when the file cannot be read.
std::string groups_json(game_setup &setup, const std::string &path);

#endif

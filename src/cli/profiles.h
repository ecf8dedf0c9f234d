// Profiles of the game's choices: the GROUP=CHOICE lines that --export writes and --import
// reads, and the choices of the installation's own copy of the game file, which --reset
// goes back to. Each gives picks for one change of the game file.
#ifndef SETUP_PROFILES_H
#define SETUP_PROFILES_H

#include <string>
#include <vector>

#include "game_setup.h"
#include "pick.h"
#include "report.h"

// One pick of a run's change, with where it came from for its messages: empty for --set,
// a profile's name and line, or the installation's copy of the game's file; each ends in
// ": ".
struct wanted_pick {
    pick_request pick;
    std::string where;
};

// One GROUP=CHOICE line per group with a current choice in the catalogue, in its order.
std::string profile_text(const catalogue &cat);

// Adds the picks of the profile at `path` ("-": standard input; relative to the directory
// the program was started in), every line checked before any is taken. False, with each
// malformed line reported with its number, when there is one, or when the profile cannot
// be read.
bool read_profile(const message_sink &sink, const directories &places, const std::string &path,
                  std::vector<wanted_pick> &picks);

// Adds, for each of `groups` (none: each group of the catalogue), the current choice that
// the installation's own copy of the game file gives it; without `groups`, a group that
// the copy gives no choice is passed over. False, having said why, when there is nothing
// to reset to: the file in use is that copy, there is none, or it gives a group named no
// choice. Ends the process, as every reading of the game file does, when a copy that is
// there cannot be read.
bool read_defaults(const game_setup &setup, const std::vector<std::string> &groups,
                   std::vector<wanted_pick> &picks);

#endif

// Readings of one group on its own, made anew from the file: what the tests and the fuzz
// targets hold the program's own readings, made for every group at once, against.
#ifndef SETUP_SINGLE_GROUP_READS_H
#define SETUP_SINGLE_GROUP_READS_H

#include <optional>
#include <string>
#include <string_view>

#include "failure.h"
#include "game_setup.h"
#include "live_blocks.h"
#include "switcher.h"

// Scans the file open on `fd`, from its start, for the blocks that name choices of `group`,
// as the file's own header lists them, not the catalogue read earlier, which the file may
// have left behind; none when the file cannot be read.
std::optional<group_blocks> read_group_blocks(const char *group, int fd);

// The group's setting as the header reader would store it from the file as it stands: the
// value of the group's last set line that follows the group's declaration.
or_failure<std::optional<std::string>> read_setting(const game_setup &setup, const char *group);

// Each group's current choice, as read_current_choices_from sets it, from the game file
// as it stands, opened on its own.
or_failure<std::vector<broken_group>> read_current_choices(game_setup &setup);

// Appends the rewritten form of one line, given without its line end, and "\n" to `out`.
// False when the rewrite would change how the line is read (text beside its markers moved
// into or out of a comment, a set line given a name that holds "-->"): the line is then
// appended as it stands.
bool switch_one_line(switch_pass &pass, std::string_view line, std::string &out);

#endif

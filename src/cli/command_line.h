// The configurator without a window: options that list, read and switch the game's
// choices from a terminal or a script, with no display.
#ifndef SETUP_COMMAND_LINE_H
#define SETUP_COMMAND_LINE_H

#include "game_setup.h"
#include "report.h"

// Runs once the directories are settled and before the toolkit starts. Without any of the
// program's own options it returns, and leaves the arguments untouched for the toolkit.
// With them it does what they ask and ends the process: 0 when done, 1 when the game's
// file or the output could not be written, 2 for a usage fault or a group or choice that
// the game's file does not offer, 255 on the fatal errors as everywhere.
void run_command_line(game_setup &setup, int argc, char **argv);

// Runs once the toolkit has taken its own options out of the arguments, before anything
// is read: an option left there is known to neither, and ends the process with status 2,
// the usage line and a pointer to --help. Other arguments are passed over, as ever.
void refuse_unknown_options(const message_sink &sink, int argc, char **argv);

#endif

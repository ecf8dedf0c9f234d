// The check of the game file's faults that --check prints.
#ifndef SETUP_FILE_CHECK_H
#define SETUP_FILE_CHECK_H

#include "failure.h"
#include "game_setup.h"

// Prints each fault of the game file for its author, one line each as "FILE:LINE: message",
// in file order, on standard output; returns how many it printed. Writes nothing. Fails,
// having printed nothing, when the file cannot be read.
or_failure<int> check_game_file(const game_setup &setup);

#endif

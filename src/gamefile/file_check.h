// The check of the game file's faults that --check prints.
#ifndef SETUP_FILE_CHECK_H
#define SETUP_FILE_CHECK_H

#include <string>
#include <vector>

#include "failure.h"
#include "game_setup.h"

// One fault of the game file, for its author: the line to look at, and what is wrong there.
struct file_fault {
    long line;
    std::string message;
};

// Every fault of the game file, in file order (the faults of one line in the order of the
// checks). Writes nothing. Fails when the file cannot be read.
or_failure<std::vector<file_fault>> check_game_file(const game_setup &setup);

#endif

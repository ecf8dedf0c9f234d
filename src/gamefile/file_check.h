// The check of the game file's faults that --check prints.
#ifndef SETUP_FILE_CHECK_H
#define SETUP_FILE_CHECK_H

// Prints each fault of the game file for its author, one line each as "FILE:LINE: message",
// in file order, on standard output; returns how many it printed. Writes nothing.
int CheckGameFile();

#endif

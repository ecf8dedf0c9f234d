// The start sequence of the program, after main.
#ifndef SETUP_START_H
#define SETUP_START_H

#include "game_setup.h"

// Runs the program once the directories are settled in `setup`, which then holds its
// settings and catalogue too; returns only if the main loop ends.
void start_program(game_setup &setup, int *argc, char ***argv);

#endif

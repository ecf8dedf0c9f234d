// The start sequence of the program, after main.
#ifndef SETUP_START_H
#define SETUP_START_H

// Runs the program once the directories are settled; returns only if the main loop ends.
void Start(int *argc, char ***argv);

#endif

// The window: the driver notice, one drop-down per group in rows, and the two exit buttons.
#ifndef SETUP_DISPLAY_GTK_H
#define SETUP_DISPLAY_GTK_H

#include <gtk/gtk.h>

#include "central.h"

// Takes the toolkit's own options (such as --display) out of main's argument count and
// vector, and names the program "setup" for the toolkit, before anything is read.
void TakeToolkitOptions(int *argc, char ***argv);

// Opens the display, or ends the program with status 1 and a pointer to the command line,
// and shows the titled window with the driver notice.
void InitGraphics(int *argc, char ***argv, const game_setup &setup);

// Adds the groups' drop-downs in rows, and the exit buttons below them, to the window.
// The window works from `setup` for as long as it is open.
void FillMainWindow(game_setup &setup);

// Fills the window, then runs the main loop for good.
void ShowMain(game_setup &setup);

// Sets every drop-down to its group's current choice, without rewriting the file.
void ShowSettings();

// Removes the groups' rows and the exit buttons, before the catalogue they show goes.
void ClearPanel();

// Switches the picked choice's group to it and rewrites the game's file at once; then the
// drop-down shows the choice that the file holds, and a failure is shown in the window.
void ClickButton(game_setup &setup, GtkWidget *w, choice_record *CUR);

// The readme button: from a terminal, replaces the process with the pager on the readme;
// otherwise the main window closes and the readme opens in a window of its own.
void ExitThroughReadme(int exitval);

// The exit button: every pick is already written, so it only ends the process.
void ExitWithoutReadme(int exitval);

#endif

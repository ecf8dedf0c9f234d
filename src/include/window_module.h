// The window lives in a module of its own that the program loads only when it opens a
// window or a start-up dialog, so that the command line never pays for loading the toolkit.
#ifndef SETUP_WINDOW_MODULE_H
#define SETUP_WINDOW_MODULE_H

#include <vector>

#include "live_blocks.h"

// The calls that the start sequence makes into the window; see display_gtk.h,
// messages_gtk.h and startup_dialog_gtk.h for what each does.
struct window_calls {
    void (*take_toolkit_options)(int *argc, char ***argv);
    void (*show_startup_failures_in_dialog)();
    void (*init_graphics)(int *argc, char ***argv);
    void (*warn_about_broken_groups)(const std::vector<broken_group> &broken);
    void (*show_main)();
};

// The name of the function that the module exports: it takes the program's version and
// gives the module's window_calls, or null when the module was built for another version.
#define SETUP_WINDOW_ENTRY "setup_window_calls"

// The window module's calls, loaded on first use (see private_modules.h).
const window_calls &WindowCalls();

#endif

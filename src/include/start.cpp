// The start sequence, once main has settled the directories: the command line, or the
// settings, the window, the game file's header and the panel, in that order.
#include "central.h"
#include "command_line.h"
#include "file.h"
#include "live_blocks.h"
#include "window_module.h"

void Start(int *argc, char ***argv) {
    // Options of the program's own end the process here, without a window.
    RunCommandLine(*argc, *argv);
    // Only a window or a start-up dialog needs the toolkit.
    const window_calls &window = WindowCalls();
    window.take_toolkit_options(argc, argv);
    RefuseUnknownOptions(*argc, *argv);
    // The settings come first so that their reports need no display; the window is up
    // before the game's file is read, so its reports come after the window exists. An
    // error that ends the program before then gets a dialog where a display opens.
    window.show_startup_failures_in_dialog();
    LoadMainConfig();
    window.init_graphics(argc, argv);
    LoadConfig();
    window.warn_about_broken_groups(ReadCurrentChoices());
    window.show_main();
}

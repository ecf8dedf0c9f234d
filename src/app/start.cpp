// The start sequence, once main has settled the directories: the command line, or the
// settings, the window, the game file's header and the panel, in that order.
#include "start.h"

#include <glib/gi18n.h>
#include <new>
#include <optional>

#include "command_line.h"
#include "display_gtk.h"
#include "live_blocks.h"
#include "messages_gtk.h"
#include "report.h"
#include "settings.h"
#include "startup_dialog_gtk.h"

// The window is made in `shown`, which the caller keeps, so that a message that ends the
// program can still be shown in it.
static void start_up(game_setup &setup, std::optional<main_window> &shown, int *argc,
                     char ***argv) {
    // Options of the program's own end the process here, without a window.
    run_command_line(setup, *argc, *argv);
    take_toolkit_options(argc, argv);
    refuse_unknown_options(setup.messages, *argc, *argv);
    // The settings come first so that their reports need no display; the window is up
    // before the game's file is read, so its reports come after the window exists. An
    // error that ends the program before then gets a dialog where a display opens.
    show_startup_failures_in_dialog(setup.messages);
    settings_reading settings = read_program_settings(setup.settings, setup.places);
    report_each(setup.messages, settings.warnings);
    or_fatal(setup.messages, settings.error);
    shown.emplace(setup);
    open_main_window(*shown, argc, argv);
    warn_about_broken_groups(shown->messages,
                             or_fatal(setup.messages, read_game_header_with_choices(setup)));
    run_main_window(*shown);
}

void start_program(game_setup &setup, int *argc, char ***argv) {
    std::optional<main_window> shown;
    try {
        start_up(setup, shown, argc, argv);
    } catch (const std::bad_alloc &) {
        // Every value of the program lives on the heap: when it runs out, nothing can go
        // on, whichever layer asked.
        report_fatal(setup.messages, _("Out of memory\n"));
    }
}

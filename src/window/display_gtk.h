// The window: the driver notice, one drop-down per group in rows, and the two exit buttons.
#ifndef SETUP_DISPLAY_GTK_H
#define SETUP_DISPLAY_GTK_H

#include <gtk/gtk.h>

#include <string_view>
#include <unordered_map>
#include <vector>

#include "access_keys.h"
#include "game_setup.h"
#include "history_gtk.h"
#include "marks_gtk.h"
#include "messages_gtk.h"
#include "search_gtk.h"

// Takes the toolkit's own options (such as --display) out of main's argument count and
// vector, and names the program "setup" for the toolkit, before anything is read.
void take_toolkit_options(int *argc, char ***argv);

// A group's drop-down (see choice_menus_gtk.h).
struct choice_menu {
    const group *of_group;
    GtkWidget *combo;
};

// The rows of the panel as they are made, and what making the others needs.
struct panel_rows {
    GtkWidget *panel = nullptr;
    size_t next_group = 0; // the first group of the catalogue whose cell is still to be made
    // Each group's choices, pointing into the catalogue shown.
    std::unordered_map<std::string_view, std::vector<const choice_record *>> choices;
    GtkWidget *row = nullptr; // the row that takes the next cell
    int column = 1;           // the next cell's column in it
    gulong first_draw = 0;    // the handler that starts making them after the first frame
    bool first_draw_done = false;
    guint idle = 0; // the source that makes them
    // The rows made since the first frame, hidden until the last is made, and the cells
    // that go to the search then.
    std::vector<GtkWidget *> hidden_rows;
    std::vector<searched_cell> cells;
};

// The window and what it keeps track of. It works from `setup`, and its toolkit callbacks
// reach it through their data: it must stay where it is for as long as the window is open.
struct main_window {
    game_setup &setup;
    GtkWidget *window = nullptr;
    GtkWidget *main_vbox = nullptr;
    // The first child of main_vbox: the notice and, below it, the message area.
    GtkWidget *top_box = nullptr;
    // Between them and the buttons: the rows of drop-downs, in a scrolling area.
    GtkWidget *rows_pane = nullptr;
    // Labels that wrap on a screen too narrow for their lines: the notice, and the buttons'.
    GtkWidget *notice = nullptr;
    std::vector<GtkWidget *> button_labels;
    // The keys that the labels of the panel have taken so far, the buttons' first.
    taken_keys keys;
    // The drop-downs of the panel as it stands, one per group cell.
    std::vector<choice_menu> menus;
    panel_rows rows_made;
    // The search bar above the rows, made with the first panel and kept for the next.
    row_search search;
    guint pending_fit = 0; // the fit that waits for the message area's new text
    message_area messages;
    // This window's picks, to take back newest first.
    pick_history history;
    // The choices that the game shipped with, for the marks and the resets of the groups.
    shipped_marks shipped;

    explicit main_window(game_setup &values) : setup(values) {}
    main_window(const main_window &) = delete;
    main_window &operator=(const main_window &) = delete;
};

// Opens the display, or ends the program with status 1 and a pointer to the command line,
// and shows the titled window with the driver notice.
void open_main_window(main_window &shown, int *argc, char ***argv);

// Adds the groups' drop-downs in rows, and the exit buttons below them, to the window.
void fill_panel(main_window &shown);

// Fills the window, then runs the main loop for good.
void run_main_window(main_window &shown);

// Sets every drop-down to its group's current choice, without rewriting the file.
void show_current_choices(main_window &shown);

// Removes the groups' rows and the exit buttons, before the catalogue they show goes.
void clear_panel(main_window &shown);

// Switches the picked choice's group to it and rewrites the game's file at once; then the
// drop-down shows the choice that the file holds, and a failure is shown in the window.
void on_choice_picked(main_window &shown, const choice_record *picked);

// Takes back the newest pick of this window that is left: a pick of the choice that its
// group had before, made only while the file still holds the one that the pick gave it.
// When another program changed the group since, the window says so and nothing changes.
void take_back_newest_pick(main_window &shown);

// The readme button: from a terminal, replaces the process with the pager on the readme;
// otherwise the main window closes and the readme opens in a window of its own.
void exit_through_readme(main_window &shown, int exitval);

// The exit button: every pick is already written, so it only ends the process.
void exit_without_readme(int exitval);

#endif

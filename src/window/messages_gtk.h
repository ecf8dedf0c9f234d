// The window's message area, above the choice rows, and the dialog that keeps a message
// which ends the program on screen until the user has read it.
#ifndef SETUP_MESSAGES_GTK_H
#define SETUP_MESSAGES_GTK_H

#include <set>
#include <string>
#include <vector>

#include "game_setup.h"
#include "live_blocks.h"
#include "report.h"

typedef struct _GtkWidget GtkWidget;

// One closable bar of the message area, and the label that holds its text.
struct message_bar {
    GtkWidget *bar = nullptr;
    GtkWidget *label = nullptr;
};

// The window's message area and what it keeps track of; the window owns it, and it must
// stay where it is once messages go to it.
struct message_area {
    GtkWidget *window = nullptr;
    // The box that the window keeps for the area: the area scrolls in a pane of its own
    // there when the screen has no room for all of it, hidden while the area is empty. Both
    // are made with the first message: most starts have none to show.
    GtkWidget *pane_box = nullptr;
    GtkWidget *pane = nullptr;
    GtkWidget *area = nullptr; // a box of bars, empty when all is well
    bool ending = false;       // a message that ends the program is on screen
    // Called once a message has come or gone, when the window may need another size.
    void (*changed)(void *data) = nullptr;
    void *changed_data = nullptr;
    // Where files are looked for, for the dialog of a message that ends the program.
    const directories *places = nullptr;
    message_bar errors;
    message_bar warning;
    // The broken groups said so far: each is said once, as the file stays broken until a
    // pick or an edit repairs it, and each change to it is read again.
    std::set<std::string> said_broken;
};

// From now on every message also shows in `window`: in `messages`, at the end of `area`,
// or, for a message that ends the program, in a dialog over the window. `changed` is
// called with `data` whenever a message comes or goes. A message that ends the program
// says where files are looked for, from `places`, which must outlive the window. `sink`
// sends the messages reported through it there from now on.
void show_messages_in(message_area &messages, GtkWidget *window, GtkWidget *area,
                      void (*changed)(void *data), void *data, const directories &places,
                      message_sink &sink);

// The least height that the message area takes now, `width` wide; 0 while it is empty.
int messages_height(const message_area &messages, int width);

// The message area, `width` wide, takes the room it needs for every message, but no more
// than `room` high: beyond that, it scrolls.
void fit_messages(message_area &messages, int width, int room);

// Adds a line to the error message area, opening it when it is closed.
void show_error(message_area &messages, const std::string &text);

// Closes the error message area: what it said no longer holds.
void clear_errors(message_area &messages);

// Warns, in a message area of its own, about choice names that several of the shown
// groups share; closes that area when there are none.
void warn_about_shared_choices(message_area &messages, const catalogue &cat);

// Says in the message area, once for each, which groups the game reads in a broken state
// and that a pick repairs them.
void warn_about_broken_groups(message_area &messages, const std::vector<broken_group> &broken);

// True once a message that ends the program is on screen.
bool ending_with_message(const message_area &messages);

#endif

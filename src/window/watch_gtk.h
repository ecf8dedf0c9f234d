// Follows the game's file while the window is open, so that the window shows what the
// file holds also after another program changed it.
#ifndef SETUP_WATCH_GTK_H
#define SETUP_WATCH_GTK_H

#include "game_setup.h"
#include "messages_gtk.h"

// What the window does when the file changed: with the same groups and choices it shows
// the new settings; otherwise its panel is cleared, and filled anew from the new catalogue.
// Each is called with `window`.
struct panel_calls {
    void (*show_settings)(void *window);
    void (*clear_panel)(void *window);
    void (*fill_panel)(void *window);
    void *window;
};

// Starts watching the file that picks write back to; the window then follows each change,
// into `setup`'s catalogue, and says in `messages` which groups are broken. Both must
// outlive the window.
void watch_game_file(game_setup &setup, message_area &messages, const panel_calls &panel);

#endif

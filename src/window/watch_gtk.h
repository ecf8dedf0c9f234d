// Follows the game's file while the window is open, so that the window shows what the
// file holds also after another program changed it.
#ifndef SETUP_WATCH_GTK_H
#define SETUP_WATCH_GTK_H

#include "central.h"

// What the window does when the file changed: with the same groups and choices it shows
// the new settings; otherwise its panel is cleared, and filled anew from the new catalogue.
struct panel_calls {
    void (*show_settings)();
    void (*clear_panel)();
    void (*fill_panel)(game_setup &setup);
};

// Starts watching the file that picks write back to; the window then follows each change,
// into `setup`'s catalogue, which must outlive the window.
void WatchGameFile(game_setup &setup, const panel_calls &panel);

#endif

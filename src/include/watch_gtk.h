// Follows the game's file while the window is open, so that the window shows what the
// file holds also after another program changed it.
#ifndef SETUP_WATCH_GTK_H
#define SETUP_WATCH_GTK_H

// Starts watching the file that picks write back to; the window then follows each change.
void WatchGameFile();

#endif

// The room that a window may take on its screen, so that no window opens larger than its
// monitor, at any scale.
#ifndef SETUP_SCREEN_GTK_H
#define SETUP_SCREEN_GTK_H

#include <gtk/gtk.h>

// The work area (the monitor less its panels) of the monitor that shows `window`, or of the
// primary monitor before the window has one, less room for the frame and title bar that a
// window manager adds. In the toolkit's units, which GDK_SCALE multiplies. Read once per
// turn of the main loop: the window's start, before the loop turns, reads it once.
GdkRectangle room_for(GtkWidget *window);

// Sets the window's first size to `width` by `height`, each cut to the room there is.
void set_default_size_within(GtkWidget *window, int width, int height);

#endif

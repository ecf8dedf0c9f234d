/*
 * Caps a window's default size at the work area of its monitor, less room for the frame:
 * monitor_of finds the monitor, RoomFor measures the space, and SetDefaultSizeWithin clamps the
 * requested size to it.
 */
#include "screen_gtk.h"

// Room left for the frame and title bar that a window manager adds around the window.
static const int FRAME_ALLOWANCE = 48;

static GdkMonitor *monitor_of(GtkWidget *window) {
    GdkDisplay *display = gtk_widget_get_display(window);
    GdkWindow *shown = gtk_widget_get_window(window);
    // A window that is not yet realized has no GdkWindow, so the primary monitor is used instead,
    // then the display's first one.
    GdkMonitor *monitor = shown ? gdk_display_get_monitor_at_window(display, shown) : nullptr;
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    return monitor;
}

GdkRectangle RoomFor(GtkWidget *window) {
    GdkRectangle area = {0, 0, G_MAXINT / 2, G_MAXINT / 2};
    GdkMonitor *monitor = monitor_of(window);
    if (!monitor) return area;
    gdk_monitor_get_workarea(monitor, &area);
    area.height = MAX(area.height - FRAME_ALLOWANCE, 1);
    return area;
}

void SetDefaultSizeWithin(GtkWidget *window, int width, int height) {
    GdkRectangle room = RoomFor(window);
    gtk_window_set_default_size(GTK_WINDOW(window), MIN(width, room.width),
                                MIN(height, room.height));
}

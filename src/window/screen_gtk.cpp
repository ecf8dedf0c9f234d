#include "screen_gtk.h"

// Room left for the frame and title bar that a window manager adds around the window.
static const int FRAME_ALLOWANCE = 48;

static GdkMonitor *monitor_of(GtkWidget *window) {
    GdkDisplay *display = gtk_widget_get_display(window);
    GdkWindow *shown = gtk_widget_get_window(window);
    GdkMonitor *monitor = shown ? gdk_display_get_monitor_at_window(display, shown) : nullptr;
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    return monitor;
}

static GdkRectangle read_room(GtkWidget *window) {
    GdkRectangle area = {0, 0, G_MAXINT / 2, G_MAXINT / 2};
    GdkMonitor *monitor = monitor_of(window);
    if (!monitor) return area;
    gdk_monitor_get_workarea(monitor, &area);
    area.height = MAX(area.height - FRAME_ALLOWANCE, 1);
    return area;
}

// Each reading of the room asks the window system several questions and waits for the
// answers, while the window's start asks for the room three times: the room is read once
// per turn of the main loop, and forgotten before the next turn's work. It is kept with
// the display, which every window of the program shares.
struct room_reading {
    bool known = false;
    GdkRectangle room = {};
};

static const char ROOM_KEY[] = "setup-room";

static void forget_reading(gpointer reading) { delete static_cast<room_reading *>(reading); }

static room_reading &reading_of(GdkDisplay *display) {
    auto *reading = static_cast<room_reading *>(g_object_get_data(G_OBJECT(display), ROOM_KEY));
    if (reading) return *reading;
    reading = new room_reading;
    g_object_set_data_full(G_OBJECT(display), ROOM_KEY, reading, forget_reading);
    return *reading;
}

static gboolean forget_room(gpointer display) {
    reading_of(static_cast<GdkDisplay *>(display)).known = false;
    return G_SOURCE_REMOVE;
}

GdkRectangle room_for(GtkWidget *window) {
    GdkDisplay *display = gtk_widget_get_display(window);
    room_reading &reading = reading_of(display);
    if (reading.known) return reading.room;
    reading.room = read_room(window);
    reading.known = true;
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, forget_room, g_object_ref(display), g_object_unref);
    return reading.room;
}

void set_default_size_within(GtkWidget *window, int width, int height) {
    GdkRectangle room = room_for(window);
    gtk_window_set_default_size(GTK_WINDOW(window), MIN(width, room.width),
                                MIN(height, room.height));
}

#include "history_gtk.h"

#include <glib/gi18n.h>
#include <gtk/gtk.h>
#include <utility>

// Long enough to read the notification and reach its button; Ctrl+Z stays after it.
static const guint NOTIFICATION_SECONDS = 10;

// `history` is the pick_history, in the callbacks below.
static void take_back(gpointer history) {
    auto &picks = *static_cast<pick_history *>(history);
    picks.take_back(picks.window);
}

static gboolean on_undo_key(GtkAccelGroup *, GObject *, guint, GdkModifierType, gpointer history) {
    take_back(history);
    return TRUE;
}

static void on_undo_button(GtkButton *, gpointer history) { take_back(history); }

void add_pick_history(pick_history &history, GtkWidget *window, GtkWidget *content,
                      void (*take_back_pick)(void *data), void *data) {
    history.take_back = take_back_pick;
    history.window = data;
    // Over the window's contents rather than among them, so that nothing moves as it comes
    // and goes.
    GtkWidget *overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), content);
    GtkWidget *revealer = history.revealer = gtk_revealer_new();
    // It fades in and out where it stands: a button that slides is hard to hit.
    gtk_revealer_set_transition_type(GTK_REVEALER(revealer),
                                     GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
    gtk_widget_set_halign(revealer, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(revealer, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), revealer);
    gtk_widget_show(revealer);
    gtk_container_add(GTK_CONTAINER(window), overlay);
    gtk_widget_show(overlay);

    GtkAccelGroup *keys = gtk_accel_group_new();
    gtk_accel_group_connect(keys, GDK_KEY_z, GDK_CONTROL_MASK, GtkAccelFlags(0),
                            g_cclosure_new(G_CALLBACK(on_undo_key), &history, nullptr));
    gtk_window_add_accel_group(GTK_WINDOW(window), keys);
    g_object_unref(keys);
}

// The notification's box, in the desktop theme's style for notifications within a window;
// a screen reader announces it as a notification when it shows.
static void make_notification(pick_history &history) {
    GtkWidget *frame = gtk_frame_new(nullptr);
    gtk_style_context_add_class(gtk_widget_get_style_context(frame), "app-notification");
    atk_object_set_role(gtk_widget_get_accessible(frame), ATK_ROLE_NOTIFICATION);
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    history.label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(history.label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(history.label), 40);
    gtk_box_pack_start(GTK_BOX(box), history.label, TRUE, TRUE, 0);
    /* TRANSLATORS: the button that takes back the pick that the notification names. */
    history.undo = gtk_button_new_with_label(_("Undo"));
    gtk_widget_set_valign(history.undo, GTK_ALIGN_CENTER);
    g_signal_connect(history.undo, "clicked", G_CALLBACK(on_undo_button), &history);
    gtk_box_pack_start(GTK_BOX(box), history.undo, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(frame), box);
    gtk_widget_show_all(frame);
    gtk_container_add(GTK_CONTAINER(history.revealer), frame);
}

static void hide_notification(pick_history &history) {
    if (history.hide_timer) g_source_remove(history.hide_timer);
    history.hide_timer = 0;
    gtk_revealer_set_reveal_child(GTK_REVEALER(history.revealer), FALSE);
}

static gboolean on_hide_time(gpointer history) {
    auto &picks = *static_cast<pick_history *>(history);
    picks.hide_timer = 0;
    hide_notification(picks);
    return G_SOURCE_REMOVE;
}

void notify_pick(pick_history &history, const std::string &text,
                 const std::optional<taken_pick> &pick) {
    if (!history.label) make_notification(history);
    gtk_label_set_text(GTK_LABEL(history.label), text.c_str());
    gtk_widget_set_visible(history.undo, pick.has_value());
    if (pick) history.picks.push_back(*pick);
    if (history.hide_timer) g_source_remove(history.hide_timer);
    history.hide_timer = g_timeout_add_seconds(NOTIFICATION_SECONDS, on_hide_time, &history);
    gtk_revealer_set_reveal_child(GTK_REVEALER(history.revealer), TRUE);
}

std::optional<taken_pick> take_newest_pick(pick_history &history) {
    if (history.revealer) hide_notification(history);
    if (history.picks.empty()) return std::nullopt;
    taken_pick newest = std::move(history.picks.back());
    history.picks.pop_back();
    return newest;
}

void keep_pick(pick_history &history, taken_pick pick) { history.picks.push_back(std::move(pick)); }

#include "readme_gtk.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib/gi18n.h>
#include <gtk/gtk.h>
#include <string>

#include "descriptors.h"
#include "report.h"
#include "screen_gtk.h"

// The whole file, or false with the system's reason in `reason`. A directory opens but
// fails on the first read, so the reason comes from the read as well as from the open.
static bool read_whole_file(const char *path, std::string &text, std::string &reason) {
    FilePtr fp(fopen(path, "rb"));
    if (!fp) {
        reason = strerror(errno);
        return false;
    }
    char buffer[65536];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, fp.get())) > 0;)
        text.append(buffer, got);
    if (ferror(fp.get())) {
        reason = strerror(errno);
        return false;
    }
    return true;
}

// The readme is the last thing the user asked for: closing it ends the program.
static void on_readme_destroy(GtkWidget *, gpointer) { exit(0); }

// Escape and Ctrl+W close the readme, as they close a viewer's window.
static gboolean on_readme_key(GtkWidget *readme, GdkEventKey *event, gpointer) {
    GdkModifierType modifiers =
        GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
    bool escape = event->keyval == GDK_KEY_Escape && modifiers == 0;
    bool control_w =
        (event->keyval == GDK_KEY_w || event->keyval == GDK_KEY_W) && modifiers == GDK_CONTROL_MASK;
    if (!escape && !control_w) return FALSE;
    gtk_widget_destroy(readme);
    return TRUE;
}

// Room between the text and the window's edges.
static const int MARGIN = 12;

static GtkWidget *new_text_view(const std::string &text) {
    GtkWidget *view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
    // Long lines wrap at the window's edge, between words where they can.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), MARGIN);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), MARGIN);
    gtk_text_view_set_top_margin(GTK_TEXT_VIEW(view), MARGIN);
    gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(view), MARGIN);
    // The toolkit only displays UTF-8; a readme in another encoding is shown repaired.
    gchar *shown = g_utf8_make_valid(text.data(), text.size());
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), shown, -1);
    g_free(shown);
    return view;
}

void show_readme_window(const message_sink &sink, const char *path) {
    std::string text, reason;
    if (!read_whole_file(path, text, reason)) {
        /* TRANSLATORS: %1$s is the readme's file name, %2$s why it could not be read. */
        text = formatted(_("Unable to read from %1$s: %2$s\n"), path, reason.c_str());
        report(sink, "%s", text.c_str());
    }
    GtkWidget *readme = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    set_default_size_within(readme, 640, 480);
    gchar *title = g_utf8_make_valid(path, -1);
    gtk_window_set_title(GTK_WINDOW(readme), title);
    g_free(title);
    g_signal_connect(readme, "destroy", G_CALLBACK(on_readme_destroy), nullptr);
    g_signal_connect(readme, "key-press-event", G_CALLBACK(on_readme_key), nullptr);

    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scrolled), new_text_view(text));
    gtk_container_add(GTK_CONTAINER(readme), scrolled);
    gtk_widget_show_all(readme);
}

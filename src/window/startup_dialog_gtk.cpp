#include "startup_dialog_gtk.h"

#include <glib/gi18n.h>
#include <gtk/gtk.h>
#include <string_view>

#include "report.h"

// The message as standard error has it, without its line end; the toolkit only displays
// UTF-8, and a message may carry a path's raw bytes.
static gchar *shown_message(const char *text) {
    std::string_view message = text;
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    return g_utf8_make_valid(message.data(), message.size());
}

static void show_dialog(const char *text, const char *advice) {
    gchar *message = shown_message(text);
    gchar *what_to_do =
        g_utf8_make_valid(*advice ? advice : _("The configurator closes with this message."), -1);
    GtkWidget *dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", message);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", what_to_do);
    // Without a window above it, the dialog is what a task bar shows: by the program's
    // title and icon.
    gtk_window_set_title(GTK_WINDOW(dialog), _("Quorvane Configurator"));
    gtk_window_set_icon_name(GTK_WINDOW(dialog), SETUP_APP_ID);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    g_free(what_to_do);
    g_free(message);
}

// The display is opened only for the dialog: a start that goes well opens it with the
// window, and the toolkit has taken its options (--display among them) already.
static void on_startup_message(void *, const char *text, bool fatal, const char *advice) {
    if (fatal && gtk_init_check(nullptr, nullptr)) show_dialog(text, advice);
}

void show_startup_failures_in_dialog(message_sink &sink) { sink = {on_startup_message, nullptr}; }

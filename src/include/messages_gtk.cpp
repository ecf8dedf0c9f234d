#include "messages_gtk.h"

#include <gtk/gtk.h>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "central.h"
#include "report.h"

static GtkWidget *WINDOW;
static GtkWidget *AREA;
static bool ENDING = false;

// One closable bar of the message area, and the label that holds its text.
struct message_bar {
    GtkWidget *bar = nullptr;
    GtkWidget *label = nullptr;
};

static message_bar ERRORS;
static message_bar WARNING;

// Messages carry file names as raw bytes, but the toolkit only displays UTF-8.
static std::string shown_text(std::string_view text) {
    gchar *valid = g_utf8_make_valid(text.data(), text.size());
    std::string shown = valid;
    g_free(valid);
    return shown;
}

static void on_bar_response(GtkInfoBar *bar, gint, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(bar));
}

static void on_bar_destroy(GtkWidget *, gpointer slot) {
    *static_cast<message_bar *>(slot) = message_bar();
}

// A bar that the user can close, of the given kind, at the end of the message area.
static void open_bar(message_bar &slot, GtkMessageType type) {
    GtkWidget *bar = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), type);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
    GtkWidget *label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    GtkWidget *content = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar));
    gtk_container_add(GTK_CONTAINER(content), label);
    g_signal_connect(bar, "response", G_CALLBACK(on_bar_response), nullptr);
    g_signal_connect(bar, "destroy", G_CALLBACK(on_bar_destroy), &slot);
    gtk_box_pack_start(GTK_BOX(AREA), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(bar);
    slot = {bar, label};
}

static void close_bar(message_bar &slot) {
    if (slot.bar) gtk_widget_destroy(slot.bar);
}

void ShowError(const std::string &text) {
    if (!ERRORS.bar) open_bar(ERRORS, GTK_MESSAGE_ERROR);
    std::string lines = gtk_label_get_text(GTK_LABEL(ERRORS.label));
    if (!lines.empty()) lines += "\n";
    lines += shown_text(text);
    gtk_label_set_text(GTK_LABEL(ERRORS.label), lines.c_str());
}

void ClearErrors() { close_bar(ERRORS); }

// The working directory and the installation directory are where every file is looked
// for, and a message names a file only as the settings give it.
static std::string where_files_are() {
    gchar *here = g_get_current_dir();
    std::string where = "Files are looked for in " + shown_text(here) + ", then in " +
                        shown_text(origpath) + ".\nThe configurator closes with this message.";
    g_free(here);
    return where;
}

static void show_ending(const std::string &text) {
    ENDING = true;
    GtkWidget *dialog = gtk_message_dialog_new(
        GTK_WINDOW(WINDOW), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             where_files_are().c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// Standard error has the message already; the window gets it without its line end.
static void on_message(const char *text, bool fatal) {
    std::string_view message = text;
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    if (fatal)
        show_ending(shown_text(message));
    else
        ShowError(std::string(message));
}

void ShowMessagesIn(GtkWidget *window, GtkWidget *area) {
    WINDOW = window;
    AREA = area;
    set_message_sink(on_message);
}

bool EndingWithMessage() { return ENDING; }

// ---- choice names shared by groups ---------------------------------------------------

// "A", "A and B", "A, B and C".
static std::string joined(const std::vector<std::string_view> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// A warning is kept readable, whatever the header: further shared names are only counted.
static const size_t NAMES_LISTED = 5;

void WarnAboutSharedChoices() {
    std::set<std::string_view> shown_groups;
    for (group *G = &GROUPS; G; G = G->next)
        if (G->name) shown_groups.insert(G->name);
    // Each choice name with the shown groups that hold it, in header order.
    std::vector<std::string_view> names;
    std::map<std::string_view, std::vector<std::string_view>> groups_of;
    for (catagory *C = &CATS; C; C = C->next) {
        if (!C->name || !shown_groups.count(C->group)) continue;
        std::vector<std::string_view> &groups = groups_of[C->name];
        if (groups.empty()) names.push_back(C->name);
        bool known = false;
        for (std::string_view group_name : groups) known |= group_name == C->group;
        if (!known) groups.push_back(C->group);
    }
    std::string text;
    size_t shared = 0;
    for (std::string_view name : names) {
        const std::vector<std::string_view> &groups = groups_of[name];
        if (groups.size() < 2 || ++shared > NAMES_LISTED) continue;
        if (!text.empty()) text += "\n";
        std::string quoted = "\"" + std::string(name) + "\"";
        text += "The choice " + quoted + " belongs to " + joined(groups) +
                ". The game file's blocks name only the choice, so a pick to or from " + quoted +
                " in one of these groups switches the others' blocks of " + quoted + " too.";
    }
    if (shared > NAMES_LISTED)
        text += "\n" + std::to_string(shared - NAMES_LISTED) +
                " more choice names are shared "
                "in the same way.";
    if (text.empty()) return close_bar(WARNING);
    if (!WARNING.bar) open_bar(WARNING, GTK_MESSAGE_WARNING);
    gtk_label_set_text(GTK_LABEL(WARNING.label), shown_text(text).c_str());
}

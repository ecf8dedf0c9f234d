#include "messages_gtk.h"

#include <algorithm>
#include <glib/gi18n.h>
#include <gtk/gtk.h>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "game_setup.h"
#include "report.h"

// Messages carry file names as raw bytes, but the toolkit only displays UTF-8.
static std::string shown_text(std::string_view text) {
    gchar *valid = g_utf8_make_valid(text.data(), text.size());
    std::string shown = valid;
    g_free(valid);
    return shown;
}

static void show_pane_when_it_has_bars(message_area &messages) {
    GList *bars = gtk_container_get_children(GTK_CONTAINER(messages.area));
    gtk_widget_set_visible(messages.pane, bars != nullptr);
    g_list_free(bars);
}

static void area_changed(message_area &messages) {
    show_pane_when_it_has_bars(messages);
    if (messages.changed) messages.changed(messages.changed_data);
}

// A screen reader announces a bar when it shows; a bar whose text grows is shown anew,
// so that the new text is announced too.
static void announce(const message_area &messages, GtkWidget *bar) {
    // Hiding the bar would take the focus from its close button, and the user's place.
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(messages.window));
    bool focus_inside = focus && gtk_widget_is_ancestor(focus, bar);
    gtk_widget_hide(bar);
    gtk_widget_show(bar);
    if (focus_inside) gtk_widget_grab_focus(focus);
}

static void on_bar_response(GtkInfoBar *bar, gint, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(bar));
}

// `area` is the message_area that holds the bar.
static void on_bar_destroy(GtkWidget *bar, gpointer area) {
    message_area &messages = *static_cast<message_area *>(area);
    for (message_bar *slot : {&messages.errors, &messages.warning})
        if (slot->bar == bar) *slot = message_bar();
    if (!gtk_widget_in_destruction(messages.area)) area_changed(messages);
}

// The close button that the toolkit puts in the bar shows only an icon; a screen reader
// needs its name in words.
static void name_close_button(GtkWidget *widget, gpointer) {
    if (GTK_IS_BUTTON(widget))
        atk_object_set_name(gtk_widget_get_accessible(widget), _("Close the message"));
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), name_close_button, nullptr);
}

static void make_pane(message_area &messages) {
    GtkWidget *pane = messages.pane = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(pane), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(pane), TRUE);
    // The close buttons take the focus, not the area around them.
    gtk_widget_set_can_focus(pane, FALSE);
    messages.area = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(pane), messages.area);
    gtk_widget_show(messages.area);
    gtk_box_pack_start(GTK_BOX(messages.pane_box), pane, FALSE, FALSE, 0);
}

// A bar that the user can close, of the given kind, in the message area. Errors come
// first, as they are about what the user just did; the theme may paint both kinds alike,
// so an icon tells them apart.
static void open_bar(message_area &messages, message_bar &slot, GtkMessageType type) {
    if (!messages.pane) make_pane(messages);
    GtkWidget *bar = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), type);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
    bool error = type == GTK_MESSAGE_ERROR;
    GtkWidget *icon = gtk_image_new_from_icon_name(error ? "dialog-error" : "dialog-warning",
                                                   GTK_ICON_SIZE_LARGE_TOOLBAR);
    GtkWidget *label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // Long messages wrap at a readable width rather than ask for the screen's.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 80);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    GtkWidget *content = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar));
    gtk_box_pack_start(GTK_BOX(content), icon, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), label, TRUE, TRUE, 0);
    g_signal_connect(bar, "response", G_CALLBACK(on_bar_response), nullptr);
    g_signal_connect(bar, "destroy", G_CALLBACK(on_bar_destroy), &messages);
    gtk_box_pack_start(GTK_BOX(messages.area), bar, FALSE, FALSE, 0);
    if (error) gtk_box_reorder_child(GTK_BOX(messages.area), bar, 0);
    gtk_container_forall(GTK_CONTAINER(bar), name_close_button, nullptr);
    gtk_widget_show_all(bar);
    slot = {bar, label};
}

// Puts `text` in the bar, opening it when it is closed; a bar that was open already is
// announced again when its text changes.
static void show_in_bar(message_area &messages, message_bar &slot, GtkMessageType type,
                        const std::string &text) {
    bool opened = !slot.bar;
    if (opened)
        open_bar(messages, slot, type);
    else if (text == gtk_label_get_text(GTK_LABEL(slot.label)))
        return;
    gtk_label_set_text(GTK_LABEL(slot.label), text.c_str());
    if (!opened) announce(messages, slot.bar);
    area_changed(messages);
}

static void close_bar(message_bar &slot) {
    if (slot.bar) gtk_widget_destroy(slot.bar);
}

void show_error(message_area &messages, const std::string &text) {
    message_bar &errors = messages.errors;
    std::string lines = errors.label ? gtk_label_get_text(GTK_LABEL(errors.label)) : "";
    if (!lines.empty()) lines += "\n";
    show_in_bar(messages, errors, GTK_MESSAGE_ERROR, lines + shown_text(text));
}

void clear_errors(message_area &messages) { close_bar(messages.errors); }

// The working directory and the installation directory are where every file is looked
// for, and a message names a file only as the settings give it.
static std::string where_files_are(const directories &places) {
    gchar *here = g_get_current_dir();
    std::string where =
        /* TRANSLATORS: %1$s is the working directory, %2$s the installation directory. */
        formatted(_("Files are looked for in %1$s, then in %2$s.\n"
                    "The configurator closes with this message."),
                  shown_text(here).c_str(), shown_text(places.installation).c_str());
    g_free(here);
    return where;
}

static void show_ending(message_area &messages, const std::string &text,
                        const std::string &advice) {
    messages.ending = true;
    GtkWidget *dialog =
        gtk_message_dialog_new(GTK_WINDOW(messages.window),
                               GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text.c_str());
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog), "%s",
        advice.empty() ? where_files_are(*messages.places).c_str() : advice.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// Standard error has the message already; the window gets it without its line end.
// `area` is the window's message_area.
static void on_message(void *area, const char *text, bool fatal, const char *advice) {
    message_area &messages = *static_cast<message_area *>(area);
    std::string_view message = text;
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    if (fatal)
        show_ending(messages, shown_text(message), shown_text(advice));
    else if (*advice)
        show_error(messages, std::string(message) + "\n" + advice);
    else
        show_error(messages, std::string(message));
}

void show_messages_in(message_area &messages, GtkWidget *window, GtkWidget *area,
                      void (*changed)(void *data), void *data, const directories &places,
                      message_sink &sink) {
    messages.window = window;
    messages.places = &places;
    messages.changed = changed;
    messages.changed_data = data;
    messages.pane_box = area;
    sink = {on_message, &messages};
}

int messages_height(const message_area &messages, int width) {
    if (!messages.pane || !gtk_widget_get_visible(messages.pane)) return 0;
    int least = 0;
    gtk_widget_get_preferred_height_for_width(messages.pane, width, &least, nullptr);
    return least;
}

void fit_messages(message_area &messages, int width, int room) {
    if (!messages.pane) return;
    room = MAX(room, 0);
    int whole = 0, ignored = 0;
    gtk_widget_get_preferred_height_for_width(messages.area, width, &ignored, &whole);
    GtkScrolledWindow *pane = GTK_SCROLLED_WINDOW(messages.pane);
    // The content heights may only be set in an order that keeps the least below the most.
    gtk_scrolled_window_set_min_content_height(pane, -1);
    gtk_scrolled_window_set_max_content_height(pane, room);
    gtk_scrolled_window_set_min_content_height(pane, MIN(whole, room));
}

bool ending_with_message(const message_area &messages) { return messages.ending; }

// ---- choice names shared by groups ---------------------------------------------------

// "A", "A and B", "A, B and C".
static std::string joined(const std::vector<std::string_view> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? _(" and ") : _(", ");
        text += names[i];
    }
    return text;
}

// Choice names that the same shown groups share, in header order.
struct shared_choices {
    std::vector<std::string_view> groups;
    std::vector<std::string_view> names;
};

static std::vector<shared_choices> find_shared_choices(const catalogue &cat) {
    std::set<std::string_view> shown_groups;
    for (const group &G : cat.groups) shown_groups.insert(G.name);
    // Each choice name with the shown groups that hold it.
    std::vector<std::string_view> names;
    std::map<std::string_view, std::vector<std::string_view>> groups_of;
    for (const choice_record &C : cat.choices) {
        if (!shown_groups.count(C.group)) continue;
        std::vector<std::string_view> &groups = groups_of[C.name];
        if (groups.empty()) names.push_back(C.name);
        if (std::find(groups.begin(), groups.end(), C.group) == groups.end())
            groups.push_back(C.group);
    }
    std::vector<shared_choices> shared;
    for (std::string_view name : names) {
        const std::vector<std::string_view> &groups = groups_of[name];
        if (groups.size() < 2) continue;
        auto same_groups = [&](const shared_choices &entry) { return entry.groups == groups; };
        auto found = std::find_if(shared.begin(), shared.end(), same_groups);
        if (found == shared.end()) found = shared.insert(shared.end(), {groups, {}});
        found->names.push_back(name);
    }
    return shared;
}

// A warning is kept short enough to leave the window room on a small screen: of many
// groups, the first are named and the others counted.
static const size_t GROUPS_NAMED = 5;

static std::string listed_groups(const std::vector<std::string_view> &groups) {
    if (groups.size() <= GROUPS_NAMED + 1) return joined(groups);
    std::vector<std::string_view> named(groups.begin(), groups.begin() + GROUPS_NAMED);
    size_t unnamed = groups.size() - GROUPS_NAMED;
    const char *others_format =
        /* TRANSLATORS: the end of a list of groups, "A, B, C, D, E and 2 other groups";
           the count is two or more. */
        ngettext("%zu other group", "%zu other groups", unnamed);
    std::string others = formatted(others_format, unnamed);
    named.push_back(others);
    return joined(named);
}

static std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

static std::string shared_choices_text(const shared_choices &entry) {
    std::vector<std::string> names;
    for (std::string_view name : entry.names) names.push_back(quoted(name));
    std::vector<std::string_view> listed(names.begin(), names.end());
    /* TRANSLATORS: %1$s lists quoted choice names, %2$s the groups that each offer them:
       "A, B and C". */
    return formatted(ngettext("The choice %1$s belongs to %2$s. The game file's blocks name only "
                              "the choice, so a pick to or from it in one of these groups "
                              "switches its blocks for the others too.",
                              "The choices %1$s each belong to %2$s. The game file's blocks name "
                              "only the choice, so a pick to or from one of them in one of these "
                              "groups switches its blocks for the others too.",
                              names.size()),
                     joined(listed).c_str(), listed_groups(entry.groups).c_str());
}

// A warning is kept readable, whatever the header: further shared names are only counted.
static const size_t ENTRIES_LISTED = 5;

void warn_about_shared_choices(message_area &messages, const catalogue &cat) {
    std::vector<shared_choices> shared = find_shared_choices(cat);
    std::string text;
    size_t unlisted = 0;
    for (size_t i = 0; i < shared.size(); ++i) {
        if (i >= ENTRIES_LISTED) {
            unlisted += shared[i].names.size();
            continue;
        }
        if (i > 0) text += "\n";
        text += shared_choices_text(shared[i]);
    }
    if (unlisted > 0) {
        const char *more_format =
            /* TRANSLATORS: %zu counts the choice names that the warning leaves out; the
               English text says "names" for one as well. */
            ngettext("Other groups share %zu more choice names in the same way.",
                     "Other groups share %zu more choice names in the same way.", unlisted);
        text += "\n" + formatted(more_format, unlisted);
    }
    if (text.empty()) return close_bar(messages.warning);
    show_in_bar(messages, messages.warning, GTK_MESSAGE_WARNING, shown_text(text));
}

// ---- groups that the game reads in a broken state ------------------------------------

void warn_about_broken_groups(message_area &messages, const std::vector<broken_group> &broken) {
    for (const broken_group &entry : broken) {
        std::string text = broken_group_text(entry);
        if (messages.said_broken.insert(text).second)
            report({on_message, &messages}, "%s", text.c_str());
    }
}

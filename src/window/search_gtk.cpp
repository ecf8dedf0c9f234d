#include "search_gtk.h"

#include <glib/gi18n.h>
#include <iterator>

#include "choice_menus_gtk.h"

namespace {

// The form in which texts are compared: "É", "é" and "e" with a combining accent alike.
std::string folded(const std::string &text) {
    gchar *normal = g_utf8_normalize(text.c_str(), -1, G_NORMALIZE_ALL);
    if (!normal) return text;
    gchar *fold = g_utf8_casefold(normal, -1);
    std::string result = fold;
    g_free(fold);
    g_free(normal);
    return result;
}

// What a search looks through: what the cell shows of its group and choices, one text to
// a line (a typed text holds no line end).
const std::string &searched_text(const catalogue &cat, searched_cell &cell) {
    if (cell.folded.empty()) {
        std::string text = shown_text(cell.of_group->name);
        for (const choice_record *choice : choices_of_menu(cell.combo))
            text += "\n" + shown_text(cat.info_of(choice->name));
        cell.folded = folded(text);
    }
    return cell.folded;
}

// Shows the cells that hold the entry's text, and the rows that hold such a cell. With
// nothing found the entry says so, in its colour and to a screen reader.
void show_found(row_search &search) {
    std::string wanted = folded(gtk_entry_get_text(GTK_ENTRY(search.entry)));
    bool any = false;
    GtkWidget *row = nullptr;
    bool row_found = false;
    for (searched_cell &cell : search.cells) {
        if (cell.row != row) {
            if (row) gtk_widget_set_visible(row, row_found);
            row = cell.row;
            row_found = false;
        }
        bool found =
            wanted.empty() || searched_text(*search.cat, cell).find(wanted) != std::string::npos;
        gtk_widget_set_visible(cell.cell, found);
        row_found = row_found || found;
        any = any || found;
    }
    if (row) gtk_widget_set_visible(row, row_found);

    GtkStyleContext *style = gtk_widget_get_style_context(search.entry);
    AtkObject *accessible = gtk_widget_get_accessible(search.entry);
    if (any || search.cells.empty()) {
        gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
        atk_object_set_description(accessible, "");
    } else {
        gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
        atk_object_set_description(accessible, _("No group or choice holds this text."));
    }
}

GtkWidget *first_shown_menu(const row_search &search) {
    for (const searched_cell &cell : search.cells)
        if (gtk_widget_get_visible(cell.cell)) return cell.combo;
    return nullptr;
}

// `search` is the row_search in every callback.
void on_search_changed(GtkSearchEntry *, gpointer search) {
    show_found(*static_cast<row_search *>(search));
}

void on_activate(GtkEntry *, gpointer data);
void on_stop_search(GtkSearchEntry *, gpointer data);

// The entry is made when first needed, at the first key that the window sees: its icons
// and text cost the start of every window, few of which are searched.
GtkWidget *entry_of(row_search &search) {
    if (search.entry) return search.entry;
    search.entry = gtk_search_entry_new();
    /* TRANSLATORS: shown in the empty search field, and its name for screen readers. */
    const char *name = _("Search groups and choices");
    gtk_entry_set_placeholder_text(GTK_ENTRY(search.entry), name);
    gtk_entry_set_width_chars(GTK_ENTRY(search.entry), 30);
    atk_object_set_name(gtk_widget_get_accessible(search.entry), name);
    gtk_widget_set_margin_top(search.entry, 4);
    gtk_widget_set_margin_bottom(search.entry, 4);
    gtk_box_set_center_widget(GTK_BOX(search.bar), search.entry);
    g_signal_connect(search.entry, "search-changed", G_CALLBACK(on_search_changed), &search);
    g_signal_connect(search.entry, "activate", G_CALLBACK(on_activate), &search);
    g_signal_connect(search.entry, "stop-search", G_CALLBACK(on_stop_search), &search);
    gtk_widget_show(search.entry);
    return search.entry;
}

bool is_open(const row_search &search) { return gtk_widget_get_visible(search.bar); }

// Enter goes on to the first drop-down found. The entry also sees the keys typed while
// the bar is hidden, Enter on a drop-down among them, which is left to the drop-down.
void on_activate(GtkEntry *, gpointer data) {
    auto &search = *static_cast<row_search *>(data);
    if (!is_open(search)) return;
    if (GtkWidget *menu = first_shown_menu(search)) gtk_widget_grab_focus(menu);
}

// Escape closes the bar and empties the entry, which shows every row again; a focus left
// in the hidden entry goes to the first drop-down.
void on_stop_search(GtkSearchEntry *, gpointer data) {
    auto &search = *static_cast<row_search *>(data);
    if (!is_open(search)) return;
    gtk_widget_hide(search.bar);
    gtk_entry_set_text(GTK_ENTRY(search.entry), "");
    if (!gtk_widget_has_focus(search.entry)) return;
    if (GtkWidget *menu = first_shown_menu(search)) gtk_widget_grab_focus(menu);
}

// Ctrl+F opens the bar, or goes back to it, with its text selected for a new search.
gboolean on_find_key(GtkAccelGroup *, GObject *, guint, GdkModifierType, gpointer data) {
    auto &search = *static_cast<row_search *>(data);
    gtk_widget_show(search.bar);
    gtk_widget_grab_focus(entry_of(search));
    return TRUE;
}

// Whether the key types a visible character, with no Ctrl or Alt. Only such a key is shown
// to the entry: the entry would take any other as one of its own (Shift+F10 would open the
// entry's own menu, not the drop-down's).
bool types_a_character(const GdkEventKey &key) {
    if (key.state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
    gunichar typed = gdk_keyval_to_unicode(key.keyval);
    return typed != 0 && g_unichar_isgraph(typed);
}

// While the bar is closed, a key typed anywhere in the window that types into the entry
// opens it, as a toolkit's search bar does; keys that move, pick or click (with Alt, with
// Ctrl, or those that type nothing) go where they went before. The closed bar is hidden,
// not merely empty, so that it takes no room, not even the spacing between the window's
// parts: the entry is made ready for the keys by hand.
gboolean on_window_key(GtkWidget *, GdkEvent *event, gpointer data) {
    auto &search = *static_cast<row_search *>(data);
    if (is_open(search) || !types_a_character(event->key)) return GDK_EVENT_PROPAGATE;
    GtkWidget *entry = entry_of(search);
    if (!gtk_widget_get_realized(entry)) gtk_widget_realize(entry);
    if (gtk_search_entry_handle_event(GTK_SEARCH_ENTRY(entry), event) == GDK_EVENT_PROPAGATE)
        return GDK_EVENT_PROPAGATE;
    gtk_widget_show(search.bar);
    gtk_entry_grab_focus_without_selecting(GTK_ENTRY(search.entry));
    return GDK_EVENT_STOP;
}

} // namespace

GtkWidget *new_search_bar(row_search &search, GtkWidget *window) {
    search.bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_window_key), &search);
    GtkAccelGroup *keys = gtk_accel_group_new();
    gtk_accel_group_connect(keys, GDK_KEY_f, GDK_CONTROL_MASK, GtkAccelFlags(0),
                            g_cclosure_new(G_CALLBACK(on_find_key), &search, nullptr));
    gtk_window_add_accel_group(GTK_WINDOW(window), keys);
    g_object_unref(keys);
    return search.bar;
}

void add_searched_cells(row_search &search, catalogue &cat, std::vector<searched_cell> cells) {
    search.cat = &cat;
    search.cells.insert(search.cells.end(), std::make_move_iterator(cells.begin()),
                        std::make_move_iterator(cells.end()));
    if (search.entry && gtk_entry_get_text_length(GTK_ENTRY(search.entry)) > 0) show_found(search);
}

void forget_searched_cells(row_search &search) {
    search.cells.clear();
    search.cat = nullptr;
}

#include "marks_gtk.h"

#include <glib/gi18n.h>
#include <gtk/gtk.h>
#include <string>

#include "choice_menus_gtk.h"
#include "report.h"

// Each drop-down that offers a reset keeps its group, and the menu it showed last; each
// menu's item keeps the choice it picks.
static const char GROUP_KEY[] = "setup-shipped-group";
static const char MENU_KEY[] = "setup-reset-menu";
static const char CHOICE_KEY[] = "setup-shipped-choice";

void read_shipped_choices(shipped_marks &marks, game_setup &setup) {
    marks.choices = &setup.choices;
    or_failure<installation_copy> copy = read_installation_copy(setup);
    if (copy.ok()) {
        marks.copy = std::move(*copy);
        return;
    }
    marks.copy = installation_copy{};
    marks.copy.absence = copy.error().message;
    report(setup.messages, "%s", copy.error().message.c_str());
}

// The description of the group's shipped choice, where it differs from the current one.
static std::string differing_choice(const shipped_marks &marks, const group *record) {
    if (!marks.copy.separate()) return "";
    const std::string *installed =
        differing_installed_choice(marks.copy, record->name, record->current);
    return installed ? shown_text(marks.choices->info_of(*installed)) : "";
}

// ---- the reset -----------------------------------------------------------------------

// `marks` is the shipped_marks, in the callbacks below.
static void on_reset(GtkMenuItem *item, gpointer marks) {
    auto &shipped = *static_cast<shipped_marks *>(marks);
    shipped.pick(shipped.window,
                 static_cast<const choice_record *>(g_object_get_data(G_OBJECT(item), CHOICE_KEY)));
}

// A choice's description in a menu item's text, where a "_" would mark an access key.
static std::string without_access_keys(const std::string &text) {
    std::string escaped;
    for (char c : text) escaped += c == '_' ? std::string("__") : std::string(1, c);
    return escaped;
}

static void destroy_widget(gpointer widget) { gtk_widget_destroy(GTK_WIDGET(widget)); }

// The drop-down's menu, with the reset of its group: offered only where the group's
// shipped choice is one of its choices, and open to a click while the group differs from
// it. None where nothing is offered.
static GtkWidget *new_reset_menu(shipped_marks &marks, GtkWidget *combo) {
    auto *record = static_cast<const group *>(g_object_get_data(G_OBJECT(combo), GROUP_KEY));
    if (!marks.copy.separate()) return nullptr;
    const std::string *installed = installed_choice(marks.copy, record->name);
    choice_record *choice =
        installed ? marks.choices->group_choice(record->name, *installed) : nullptr;
    if (!choice) return nullptr;
    std::string text =
        /* TRANSLATORS: a drop-down's menu item; %s is the choice that the game came with.
           The "_" goes before the letter that picks the item. */
        formatted(_("_Reset to the game's choice (%s)"),
                  without_access_keys(shown_text(marks.choices->info_of(choice->name))).c_str());
    GtkWidget *item = gtk_menu_item_new_with_mnemonic(text.c_str());
    g_object_set_data(G_OBJECT(item), CHOICE_KEY, choice);
    gtk_widget_set_sensitive(item, !differing_choice(marks, record).empty());
    g_signal_connect(item, "activate", G_CALLBACK(on_reset), &marks);
    GtkWidget *menu = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), combo, nullptr);
    // The menu shown before goes; this one goes with the drop-down.
    g_object_set_data_full(G_OBJECT(combo), MENU_KEY, menu, destroy_widget);
    return menu;
}

static gboolean on_button_press(GtkWidget *combo, GdkEventButton *event, gpointer marks) {
    GdkEvent *press = reinterpret_cast<GdkEvent *>(event);
    if (!gdk_event_triggers_context_menu(press)) return FALSE;
    GtkWidget *menu = new_reset_menu(*static_cast<shipped_marks *>(marks), combo);
    if (!menu) return FALSE;
    gtk_menu_popup_at_pointer(GTK_MENU(menu), press);
    return TRUE;
}

// The Menu key or Shift+F10, on the drop-down that has the focus: the menu opens below it,
// on the side where its text starts, with its item selected.
static gboolean on_menu_key(GtkWidget *combo, gpointer marks) {
    GtkWidget *menu = new_reset_menu(*static_cast<shipped_marks *>(marks), combo);
    if (!menu) return FALSE;
    bool rtl = gtk_widget_get_direction(combo) == GTK_TEXT_DIR_RTL;
    gtk_menu_popup_at_widget(GTK_MENU(menu), combo,
                             rtl ? GDK_GRAVITY_SOUTH_EAST : GDK_GRAVITY_SOUTH_WEST,
                             rtl ? GDK_GRAVITY_NORTH_EAST : GDK_GRAVITY_NORTH_WEST, nullptr);
    gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), FALSE);
    return TRUE;
}

void offer_reset(shipped_marks &marks, const group *record, GtkWidget *combo) {
    g_object_set_data(G_OBJECT(combo), GROUP_KEY, const_cast<group *>(record));
    g_signal_connect(combo, "button-press-event", G_CALLBACK(on_button_press), &marks);
    g_signal_connect(combo, "popup-menu", G_CALLBACK(on_menu_key), &marks);
}

// ---- the marks -----------------------------------------------------------------------

static PangoAttrList *bold() {
    PangoAttrList *attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    return attributes;
}

void mark_group(const shipped_marks &marks, const group *record, GtkWidget *combo) {
    std::string shipped = differing_choice(marks, record);
    std::string text;
    if (!shipped.empty())
        /* TRANSLATORS: a group's tooltip and its description for screen readers, where
           its choice differs from the one that the game came with; %s is that choice. */
        text = formatted(_("Changed from the game's choice: %s"), shipped.c_str());
    gchar *was = gtk_widget_get_tooltip_text(combo);
    bool same = text == (was ? was : "");
    g_free(was);
    if (same) return;
    const char *tooltip = text.empty() ? nullptr : text.c_str();
    gtk_widget_set_tooltip_text(combo, tooltip);
    atk_object_set_description(gtk_widget_get_accessible(combo), text.c_str());
    GList *labels = gtk_widget_list_mnemonic_labels(combo);
    for (GList *label = labels; label; label = label->next) {
        gtk_widget_set_tooltip_text(GTK_WIDGET(label->data), tooltip);
        PangoAttrList *attributes = tooltip ? bold() : nullptr;
        gtk_label_set_attributes(GTK_LABEL(label->data), attributes);
        if (attributes) pango_attr_list_unref(attributes);
    }
    g_list_free(labels);
}

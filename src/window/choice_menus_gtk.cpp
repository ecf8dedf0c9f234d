#include "choice_menus_gtk.h"

#include <string>

namespace {

// What a drop-down keeps beside its items, owned by the drop-down.
struct menu_items {
    const catalogue &cat;
    std::vector<const choice_record *> choices;
    choice_picked picked;
    void *data;
    bool filled = false;
    // Until the items are made: the choice of the one item held, if any.
    const choice_record *lone = nullptr;
};

const char ITEMS_KEY[] = "setup-menu-items";

menu_items &items_of(GtkWidget *combo) {
    return *static_cast<menu_items *>(g_object_get_data(G_OBJECT(combo), ITEMS_KEY));
}

std::string text_of(const catalogue &cat, const choice_record *choice) {
    return shown_text(cat.info_of(choice->name));
}

void on_changed(GtkComboBox *combo, gpointer) {
    int index = gtk_combo_box_get_active(combo);
    if (index < 0) return;
    menu_items &items = items_of(GTK_WIDGET(combo));
    items.picked(items.filled ? items.choices[index] : items.lone, items.data);
}

// Only a user's pick may rewrite the file, and in GTK 3 the program's own changes of the
// items and of the one shown emit "changed" too.
template <typename Change> void quietly(GtkWidget *combo, Change change) {
    auto handler = reinterpret_cast<gpointer>(on_changed);
    g_signal_handlers_block_matched(combo, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, handler, nullptr);
    change();
    g_signal_handlers_unblock_matched(combo, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, handler, nullptr);
}

// Makes the items of every choice around the one held, which stays shown.
void fill(GtkWidget *combo) {
    menu_items &items = items_of(combo);
    if (items.filled) return;
    items.filled = true;
    quietly(combo, [&] {
        for (size_t i = 0; i < items.choices.size(); ++i)
            if (items.choices[i] != items.lone)
                gtk_combo_box_text_insert(GTK_COMBO_BOX_TEXT(combo), static_cast<int>(i), nullptr,
                                          text_of(items.cat, items.choices[i]).c_str());
    });
}

// The keyboard reaches the items through the focus, the mouse and a touch through the
// drop-down's own button, before the button opens the menu (an empty drop-down opens
// none); a screen reader may open the menu without either.
void on_focus_child(GtkContainer *combo, GtkWidget *child, gpointer) {
    if (child) fill(GTK_WIDGET(combo));
}
gboolean on_button_event(GtkWidget *, GdkEvent *event, gpointer combo) {
    if (event->type == GDK_BUTTON_PRESS || event->type == GDK_TOUCH_BEGIN) fill(GTK_WIDGET(combo));
    return FALSE;
}
void on_popup_shown(GObject *combo, GParamSpec *, gpointer) { fill(GTK_WIDGET(combo)); }

void watch_buttons(GtkWidget *part, gpointer combo) {
    if (GTK_IS_BUTTON(part))
        g_signal_connect(part, "event", G_CALLBACK(on_button_event), combo);
    else if (GTK_IS_CONTAINER(part))
        gtk_container_forall(GTK_CONTAINER(part), watch_buttons, combo);
}

} // namespace

std::string shown_text(const std::string &text) {
    gchar *shown = g_utf8_make_valid(text.c_str(), -1);
    std::string copy = shown;
    g_free(shown);
    return copy;
}

GtkWidget *new_choice_drop_down(const catalogue &cat, std::vector<const choice_record *> choices,
                                choice_picked picked, void *data) {
    GtkWidget *combo = gtk_combo_box_text_new();
    auto *items = new menu_items{cat, std::move(choices), picked, data};
    g_object_set_data_full(G_OBJECT(combo), ITEMS_KEY, items,
                           [](gpointer doomed) { delete static_cast<menu_items *>(doomed); });
    g_signal_connect(combo, "changed", G_CALLBACK(on_changed), nullptr);
    g_signal_connect(combo, "set-focus-child", G_CALLBACK(on_focus_child), nullptr);
    // A drop-down that shows no item yet holds none, and would otherwise take no press;
    // one without choices stays as the toolkit leaves it.
    if (!items->choices.empty())
        gtk_combo_box_set_button_sensitivity(GTK_COMBO_BOX(combo), GTK_SENSITIVITY_ON);
    gtk_container_forall(GTK_CONTAINER(combo), watch_buttons, combo);
    g_signal_connect(combo, "notify::popup-shown", G_CALLBACK(on_popup_shown), nullptr);
    return combo;
}

// An item already shown is left alone, so that nothing flickers.
void show_choice(GtkWidget *combo, const std::optional<std::string> &current) {
    menu_items &items = items_of(combo);
    int index = -1;
    for (size_t i = 0; current && index < 0 && i < items.choices.size(); ++i)
        if (items.choices[i]->name == *current) index = static_cast<int>(i);
    const choice_record *wanted = index < 0 ? nullptr : items.choices[index];
    if (items.filled) {
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) != index)
            quietly(combo, [&] { gtk_combo_box_set_active(GTK_COMBO_BOX(combo), index); });
        return;
    }
    if (wanted == items.lone) return;
    items.lone = wanted;
    quietly(combo, [&] {
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(combo));
        if (!wanted) return;
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo),
                                       text_of(items.cat, wanted).c_str());
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
    });
}

const std::vector<const choice_record *> &choices_of_menu(GtkWidget *combo) {
    return items_of(combo).choices;
}

std::unordered_map<std::string_view, std::vector<const choice_record *>>
choice_records_by_group(const catalogue &cat) {
    std::unordered_map<std::string_view, std::vector<const choice_record *>> choices;
    for (const choice_record &C : cat.choices) choices[C.group].push_back(&C);
    return choices;
}

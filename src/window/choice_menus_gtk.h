// The groups' drop-downs. Each holds only its group's current choice until it first needs
// the others: a header of a thousand groups of ten choices would otherwise make ten
// thousand menu items before the window could show.
#ifndef SETUP_CHOICE_MENUS_GTK_H
#define SETUP_CHOICE_MENUS_GTK_H

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game_setup.h"

// What a user's pick in a drop-down calls, with the picked choice and the menu's `data`.
using choice_picked = void (*)(const choice_record *picked, void *data);

// A drop-down of `choices`, in this order, showing none of them. The items of all of them
// are made the first time it takes the keyboard focus or a press of the mouse, or shows
// its menu; until then it holds the item that it shows, if any. `cat` gives their texts
// and, like the records, must outlive the drop-down: the catalogue may not be added to
// while it lives.
GtkWidget *new_choice_drop_down(const catalogue &cat, std::vector<const choice_record *> choices,
                                choice_picked picked, void *data);

// Shows the first of the drop-down's choices named `current`, or no item when none is (or
// `current` is none), so that every item can be picked; the pick call is not made.
void show_choice(GtkWidget *combo, const std::optional<std::string> &current);

// The drop-down's choices, in item order, whether their items are made yet or not.
const std::vector<const choice_record *> &choices_of_menu(GtkWidget *combo);

// Every group's choices, in header order, from one walk over the choices: a walk per
// group would make a large header cost the square of its size.
std::unordered_map<std::string_view, std::vector<const choice_record *>>
choice_records_by_group(const catalogue &cat);

// The text that the window shows for a name or description from the game file, which
// holds raw bytes: the toolkit shows only UTF-8.
std::string shown_text(const std::string &text);

#endif

// The search bar above the panel's rows: it shows only the groups whose name, or the text
// of one of whose choices, holds what the user typed, whatever its case. It is there in
// every window, hidden until Ctrl+F or a letter typed into the window opens it, so that
// a long header and a short one work alike.
#ifndef SETUP_SEARCH_GTK_H
#define SETUP_SEARCH_GTK_H

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "game_setup.h"

// A group's cell in the panel (its name above its drop-down), and the row that holds it.
struct searched_cell {
    GtkWidget *cell;
    GtkWidget *row;
    const group *of_group;
    GtkWidget *combo;
    // The group's name and its choices' texts, case-folded: made at the first search.
    std::string folded;
};

// The search bar and the cells it searches; the window owns it, and it must stay where it
// is once the bar exists.
struct row_search {
    GtkWidget *bar = nullptr;
    GtkWidget *entry = nullptr;
    catalogue *cat = nullptr;
    // In the panel's order, each row's cells one after the other.
    std::vector<searched_cell> cells;
};

// Makes the search bar, hidden until Ctrl+F or typing into `window` opens it.
GtkWidget *new_search_bar(row_search &search, GtkWidget *window);

// Takes further cells of the panel, made from `cat`, and shows only those that the search
// in force finds.
void add_searched_cells(row_search &search, catalogue &cat, std::vector<searched_cell> cells);

// Lets go of the cells, before the panel and the catalogue that they show go.
void forget_searched_cells(row_search &search);

#endif

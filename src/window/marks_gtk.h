// What differs from the choices that the game shipped with: where the file in use is a
// per-user copy, each group whose current choice is not the installation copy's is marked,
// and a menu on its drop-down offers to go back to that choice.
#ifndef SETUP_MARKS_GTK_H
#define SETUP_MARKS_GTK_H

#include "game_setup.h"
#include "installation_copy.h"

typedef struct _GtkWidget GtkWidget;

// The installation copy's choices, and the pick that a reset makes; the window owns it,
// and it must stay where it is while the drop-downs offer resets.
struct shipped_marks {
    installation_copy copy;
    catalogue *choices = nullptr;
    // Called with `window` to pick a group's shipped choice.
    void (*pick)(void *window, const choice_record *choice) = nullptr;
    void *window = nullptr;
};

// Reads the installation's copy again, for the catalogue of `setup`. A copy that is there
// but cannot be read is said, and then nothing is marked or offered.
void read_shipped_choices(shipped_marks &marks, game_setup &setup);

// Lets the drop-down of `record` open its menu, with the right mouse button, the Menu key
// or Shift+F10, to reset the group to its shipped choice.
void offer_reset(shipped_marks &marks, const group *record, GtkWidget *combo);

// Marks the group's name in bold, and says its shipped choice in the tooltips of its name
// and drop-down and in the drop-down's accessible description, while its current choice
// differs from it; takes the mark away once they agree.
void mark_group(const shipped_marks &marks, const group *record, GtkWidget *combo);

#endif

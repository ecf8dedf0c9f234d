// The window's message area, above the choice rows, and the dialog that keeps a message
// which ends the program on screen until the user has read it.
#ifndef SETUP_MESSAGES_GTK_H
#define SETUP_MESSAGES_GTK_H

#include <string>
#include <vector>

#include "central.h"
#include "live_blocks.h"

typedef struct _GtkWidget GtkWidget;

// From now on every message also shows in `window`: in a message area at the end of
// `area`, or, for a message that ends the program, in a dialog over the window.
// `changed` is called whenever a message comes or goes. A message that ends the program
// says where files are looked for, from `places`, which must outlive the window.
void ShowMessagesIn(GtkWidget *window, GtkWidget *area, void (*changed)(),
                    const directories &places);

// The least height that the message area takes now, `width` wide; 0 while it is empty.
int MessagesHeight(int width);

// The message area, `width` wide, takes the room it needs for every message, but no more
// than `room` high: beyond that, it scrolls.
void FitMessages(int width, int room);

// Adds a line to the error message area, opening it when it is closed.
void ShowError(const std::string &text);

// Closes the error message area: what it said no longer holds.
void ClearErrors();

// Warns, in a message area of its own, about choice names that several of the shown
// groups share; closes that area when there are none.
void WarnAboutSharedChoices(const catalogue &cat);

// Says in the message area, once for each, which groups the game reads in a broken state
// and that a pick repairs them.
void WarnAboutBrokenGroups(const std::vector<broken_group> &broken);

// True once a message that ends the program is on screen.
bool EndingWithMessage();

#endif

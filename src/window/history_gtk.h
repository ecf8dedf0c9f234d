// The window's picks that can be taken back, newest last, and the notification that
// offers to take back the newest one.
#ifndef SETUP_HISTORY_GTK_H
#define SETUP_HISTORY_GTK_H

#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef unsigned int guint;

// A pick of this window that switched `group` from `before` to `after`.
struct taken_pick {
    std::string group;
    std::string before;
    std::string after;
};

// The picks, and the notification at the top of the window; the window owns it, and it
// must stay where it is once the notification is made.
struct pick_history {
    std::vector<taken_pick> picks;
    // Called with `window` when the user asks to take back the newest pick.
    void (*take_back)(void *window) = nullptr;
    void *window = nullptr;
    GtkWidget *revealer = nullptr;
    // Made with the first notification, as most windows never show one.
    GtkWidget *label = nullptr;
    GtkWidget *undo = nullptr;
    guint hide_timer = 0;
};

// Puts `content` in `window`, with `history`'s notification laid over its top, and lets
// Ctrl+Z and the notification's button call `take_back` with `data`.
void add_pick_history(pick_history &history, GtkWidget *window, GtkWidget *content,
                      void (*take_back)(void *data), void *data);

// Says `text` in the notification, in place of what it said, and hides it again after a
// few seconds. With a pick, the notification offers to take it back, and Ctrl+Z does
// until it is taken back.
void notify_pick(pick_history &history, const std::string &text,
                 const std::optional<taken_pick> &pick);

// The newest pick that is left, taken off the history; none when there is none. The
// notification goes, as it spoke of that pick or an earlier one.
std::optional<taken_pick> take_newest_pick(pick_history &history);

// Puts back a pick whose taking back failed, so that it can be tried again.
void keep_pick(pick_history &history, taken_pick pick);

#endif

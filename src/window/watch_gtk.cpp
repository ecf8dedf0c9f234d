#include "watch_gtk.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gi18n.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "descriptors.h"
#include "game_setup.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "messages_gtk.h"
#include "outside_changes.h"
#include "report.h"
#include "text_form.h"

// ---- comparing catalogues ------------------------------------------------------------

// Whether both catalogues make the same panel: the same groups, and the same choices in
// the same groups with the same descriptions, all in the same order.
static bool same_panel(const catalogue &shown, const catalogue &read) {
    auto same_group = [](const group &G, const group &H) { return G.name == H.name; };
    auto same_choice = [](const choice_record &C, const choice_record &D) {
        return C.name == D.name && C.group == D.group && C.info == D.info;
    };
    return std::equal(shown.groups.begin(), shown.groups.end(), read.groups.begin(),
                      read.groups.end(), same_group) &&
           std::equal(shown.choices.begin(), shown.choices.end(), read.choices.begin(),
                      read.choices.end(), same_choice);
}

// Takes each group's set line and current choice from the catalogue just read; the groups
// match one to one. The records stay where they are: the drop-downs point at them.
static void take_choices(catalogue &shown, const catalogue &read) {
    for (size_t i = 0; i < shown.groups.size() && i < read.groups.size(); ++i) {
        shown.groups[i].setting = read.groups[i].setting;
        shown.groups[i].current = read.groups[i].current;
    }
}

// ---- following the file --------------------------------------------------------------

// What the watch works with: the window's values and what it calls on a change, and the
// read that waits for a burst of changes to settle. Made once, and kept for as long as the
// window is open.
struct game_watch {
    game_setup &setup;
    message_area &messages;
    panel_calls panel;
    guint pending = 0;
};

static gboolean on_settled(gpointer watch);

// Changes come in bursts (a rename, or an editor's writes): the header is read once the
// burst has settled for a moment, which still shows the change well within a second.
static const guint SETTLE_MS = 100;
static const int RATE_LIMIT_MS = 200;

static void follow_later(game_watch &watch) {
    if (watch.pending) g_source_remove(watch.pending);
    watch.pending = g_timeout_add(SETTLE_MS, on_settled, &watch);
}

enum class reading { done, unreadable, unsettled };

// Reads the header of the file at `path` into `read`, and the current choices, as a pick
// reads them: not while another program has it open for writing, and again later if it
// changed during the read, so that a file in the middle of a save is never shown.
static reading read_settled(const game_setup &setup, const std::string &path, catalogue &read,
                            std::vector<broken_group> &broken) {
    unique_fd fd(open_regular_file(AT_FDCWD, path.c_str()));
    struct stat st;
    if (!fd || fstat(fd.fd, &st) != 0) return reading::unreadable;
    writers now = settle_writers(fd.fd, stamp_of(st), setup.writers_seen);
    if (now == writers::busy || fstat(fd.fd, &st) != 0) return reading::unsettled;
    file_stamp before = stamp_of(st);
    // Saved in a form that the program does not read: the window goes on showing what it
    // read last, and says why it cannot follow.
    or_failure<game_text> text = read_game_text(fd.fd, setup.settings.config_file.c_str());
    if (!text.ok()) {
        report(setup.messages, "%s", text.error().message.c_str());
        return reading::unreadable;
    }
    if (!reread_game_header_from(read, text->fd())) return reading::unreadable;
    broken = or_fatal(setup.messages, read_current_choices_from(setup.settings, read, text->fd()));
    bool still = fstat(fd.fd, &st) == 0 && same_stamp(stamp_of(st), before) &&
                 same_stamp(stamp_at(AT_FDCWD, path.c_str()), before) &&
                 !(now == writers::held_off && writer_arrived(fd.fd));
    return still ? reading::done : reading::unsettled;
}

// Reads the header and the current choices again. With the same groups and choices only the shown
// choices follow it, so that the window's own writes change nothing on screen; otherwise the panel
// is built anew, after its drop-downs, which point into the old catalogue, are gone.
static void follow_file(game_watch &watch) {
    game_setup &setup = watch.setup;
    catalogue read;
    std::vector<broken_group> broken;
    reading result = read_settled(setup, game_file_path(setup), read, broken);
    if (result != reading::done) {
        if (result == reading::unsettled) return follow_later(watch);
        report(setup.messages, _("Unable to read from %s\n"), setup.settings.config_file.c_str());
        return;
    }
    if (same_panel(setup.choices, read)) {
        take_choices(setup.choices, read);
        watch.panel.show_settings(watch.panel.window);
    } else {
        watch.panel.clear_panel(watch.panel.window);
        setup.choices = std::move(read);
        watch.panel.fill_panel(watch.panel.window);
    }
    warn_about_broken_groups(watch.messages, broken);
}

static gboolean on_settled(gpointer watch) {
    auto &state = *static_cast<game_watch *>(watch);
    state.pending = 0;
    // A message that ends the program is on screen, maybe in the middle of a pick: the
    // records must stay as they are until the process ends.
    if (!ending_with_message(state.messages)) follow_file(state);
    return G_SOURCE_REMOVE;
}

static void on_file_event(GFileMonitor *, GFile *, GFile *, GFileMonitorEvent event,
                          gpointer watch) {
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED ||
        event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT)
        return;
    follow_later(*static_cast<game_watch *>(watch));
}

// Without a watch the window still works; it only misses changes made elsewhere.
static void watch_path(const char *path, game_watch &watch) {
    GFile *file = g_file_new_for_path(path);
    // Kept for as long as the window is open.
    GFileMonitor *monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, nullptr);
    g_object_unref(file);
    if (!monitor) return;
    g_file_monitor_set_rate_limit(monitor, RATE_LIMIT_MS);
    g_signal_connect(monitor, "changed", G_CALLBACK(on_file_event), &watch);
}

void watch_game_file(game_setup &setup, message_area &messages, const panel_calls &panel) {
    // Kept, as the monitors are, for as long as the window is open.
    game_watch *watch = new game_watch{setup, messages, panel};
    // A pick puts a new file in place of the old one, so the watch is on the name that
    // picks write back to, not on the file that happens to bear it.
    std::string path = game_file_path(setup);
    watch_path(path.c_str(), *watch);
    // A link is followed when the file is written, so the file it leads to changes too,
    // in a directory that a watch on the link's name does not see.
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return;
    char target[PATH_MAX];
    if (realpath(path.c_str(), target)) watch_path(target, *watch);
}

#include "display_gtk.h"

#include <cstdlib>
#include <cstring>
#include <glib/gi18n.h>
#include <gtk/gtk.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "access_keys.h"
#include "choice_menus_gtk.h"
#include "messages_gtk.h"
#include "pick.h"
#include "readme_gtk.h"
#include "report.h"
#include "screen_gtk.h"
#include "search_gtk.h"
#include "watch_gtk.h"

// The window's first size, unless its contents ask for more (and the screen has room).
static const int DEFAULT_WIDTH = 600, DEFAULT_HEIGHT = 400;

// Names and descriptions come from the game's file as raw bytes, but the toolkit only
// displays UTF-8: it gets a repaired copy, while the catalogue and the file keep the bytes.
template <typename Use> static void as_utf8(const char *text, Use use) {
    gchar *shown = g_utf8_make_valid(text, -1);
    use(shown);
    g_free(shown);
}

// Every child of a box goes after those already there, expanding and filling, without
// padding. A GtkBox's own "add" would not expand it.
static void pack(GtkWidget *box, GtkWidget *child) {
    gtk_box_pack_start(GTK_BOX(box), child, TRUE, TRUE, 0);
}

// A label whose text gives an access key, where the text has a free one, to the widget
// that it names.
static GtkWidget *new_label_with_key(main_window &shown_window, const char *text) {
    GtkWidget *label = gtk_label_new(nullptr);
    as_utf8(text, [&](const gchar *shown) {
        gtk_label_set_text_with_mnemonic(GTK_LABEL(label),
                                         with_access_key(shown, shown_window.keys).c_str());
    });
    return label;
}

// ---- the window ----------------------------------------------------------------------

// Every pick is written when it is made, so closing loses nothing. Closing while a message
// that ends the program is on screen ends it as dismissing the message would.
// The callbacks' `shown` is the main_window.
[[noreturn]] static void close_window(gpointer shown) {
    exit(ending_with_message(static_cast<main_window *>(shown)->messages) ? 255 : 0);
}
static void on_destroy(GtkWidget *, gpointer shown) { close_window(shown); }
static gboolean on_delete(GtkWidget *, GdkEvent *, gpointer shown) { close_window(shown); }

void take_toolkit_options(int *argc, char ***argv) {
    // The first argument is cut to the installation directory by now: from it the toolkit
    // would name the program, and the window's class, after that directory.
    g_set_prgname("setup");
    gtk_parse_args(argc, argv);
}

// The toolkit's own words when it cannot open the display, as it would end the program
// itself; then where the program's display-free half is described.
[[noreturn]] static void stop_without_display(const message_sink &sink) {
    const char *name = gdk_get_display_arg_name();
    if (!name) name = getenv("DISPLAY");
    g_log("Gtk", G_LOG_LEVEL_WARNING, "cannot open display: %s", name ? name : "");
    report(sink, _("Without a display, only the command line works: see \"setup --help\".\n"));
    exit(1);
}

// Room kept around a label that wraps: the borders and a button's padding.
static const int AROUND_LABEL = 32;

// A label wraps only where the screen is narrower than its lines: a label that may wrap
// at any width would make the toolkit count the window's smallest height at the width of
// the label's longest word, many lines high.
static void wrap_within(GtkWidget *label, int width) {
    gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
    gtk_widget_set_size_request(label, -1, -1);
    int natural = 0, ignored = 0;
    gtk_widget_get_preferred_width(label, &ignored, &natural);
    if (natural <= width) return;
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_widget_set_size_request(label, MAX(width, 1), -1);
}

static void fit_when_messages_change(void *shown);
static void take_back_pick_of(void *shown) {
    take_back_newest_pick(*static_cast<main_window *>(shown));
}
static void pick_of(void *shown, const choice_record *picked) {
    on_choice_picked(*static_cast<main_window *>(shown), picked);
}

void open_main_window(main_window &shown, int *argc, char ***argv) {
    const program_settings &settings = shown.setup.settings;
    if (!gtk_init_check(argc, argv)) stop_without_display(shown.setup.messages);
    gtk_window_set_default_icon_name(SETUP_APP_ID);

    std::string title = _("Quorvane Configurator");
    // A name that long keeps the default title rather than a cut one.
    if (settings.program_name.size() + 3 <= 799)
        /* TRANSLATORS: the window's title; %1$s is the game's name, %2$s the version. */
        title = formatted(_("Program Configuration - %1$s - Version %2$s"),
                          settings.program_name.c_str(), SETUP_VERSION);
    const char *static_text = _("Quorvane requires the latest drivers for your video card.\n"
                                "If you run into problems please upgrade your video drivers.");

    GtkWidget *window = shown.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    as_utf8(title.c_str(),
            [&](const gchar *text) { gtk_window_set_title(GTK_WINDOW(window), text); });
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &shown);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &shown);
    gtk_container_set_border_width(GTK_CONTAINER(window), 0);

    GtkWidget *main_vbox = shown.main_vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    gtk_container_set_border_width(GTK_CONTAINER(main_vbox), 1);
    add_pick_history(shown.history, window, main_vbox, take_back_pick_of, &shown);
    shown.shipped.pick = pick_of;
    shown.shipped.window = &shown;

    GtkWidget *top_box = shown.top_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    pack(main_vbox, top_box);
    gtk_widget_show(top_box);
    GtkWidget *notice = shown.notice = gtk_label_new(static_text);
    gtk_label_set_justify(GTK_LABEL(notice), GTK_JUSTIFY_CENTER);
    wrap_within(notice, room_for(window).width - AROUND_LABEL);
    pack(top_box, notice);
    gtk_widget_show(notice);
    gtk_widget_show(main_vbox);
    set_default_size_within(window, DEFAULT_WIDTH, DEFAULT_HEIGHT);
    gtk_widget_realize(window);
    gtk_widget_show(window);
    show_messages_in(shown.messages, window, top_box, fit_when_messages_change, &shown,
                     shown.setup.places, shown.setup.messages);
}

// ---- the choice panel ----------------------------------------------------------------

// `shown` is the main_window.
static void on_pick(const choice_record *picked, void *shown) {
    on_choice_picked(*static_cast<main_window *>(shown), picked);
}

// A GTK 3 drop-down steps its choice on a turn of the mouse wheel, which would rewrite
// the user's file while they only meant to scroll: the drop-down's own handling is
// stopped, and the event goes on to its parents.
static gboolean on_scroll(GtkWidget *combo, GdkEvent *, gpointer) {
    g_signal_stop_emission_by_name(combo, "scroll-event");
    return FALSE;
}

static void on_readme(GtkButton *, gpointer shown) {
    exit_through_readme(*static_cast<main_window *>(shown), 0);
}
static void on_exit_button(GtkButton *, gpointer) { exit_without_readme(0); }

static GtkWidget *new_choice_menu(main_window &shown, std::vector<const choice_record *> choices) {
    GtkWidget *combo =
        new_choice_drop_down(shown.setup.choices, std::move(choices), on_pick, &shown);
    g_signal_connect(combo, "scroll-event", G_CALLBACK(on_scroll), nullptr);
    return combo;
}

static void show_current_choice(const choice_menu &menu) {
    show_choice(menu.combo, menu.of_group->current);
}

void show_current_choices(main_window &shown) {
    for (const choice_menu &menu : shown.menus) {
        show_current_choice(menu);
        mark_group(shown.shipped, menu.of_group, menu.combo);
    }
}

// The group's name above its drop-down; the label names the drop-down for screen readers.
static GtkWidget *new_group_cell(main_window &shown, const group *record,
                                 std::vector<const choice_record *> choices) {
    GtkWidget *cell = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget *label = new_label_with_key(shown, record->name.c_str());
    pack(cell, label);
    gtk_widget_show(label);
    GtkWidget *combo = new_choice_menu(shown, std::move(choices));
    shown.menus.push_back({record, combo});
    show_current_choice(shown.menus.back());
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), combo);
    offer_reset(shown.shipped, record, combo);
    mark_group(shown.shipped, record, combo);
    gtk_widget_show(combo);
    pack(cell, combo);
    gtk_widget_show(cell);
    return cell;
}

static void add_to_main_vbox(main_window &shown, GtkWidget *child) {
    pack(shown.main_vbox, child);
    gtk_widget_show(child);
}

// `text` gives its key through a "_" (see with_access_key).
static void add_button(main_window &shown, GtkWidget *box, const char *text, GCallback clicked) {
    GtkWidget *button = gtk_button_new_with_mnemonic(text);
    GtkWidget *label = gtk_bin_get_child(GTK_BIN(button));
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    shown.button_labels.push_back(label);
    g_signal_connect(button, "clicked", clicked, &shown);
    gtk_widget_show(button);
    pack(box, button);
}

// ---- a window that fits its screen

// When a drop-down takes the keyboard focus, its whole row scrolls into view, the group
// names above the drop-downs included.
static void on_row_focus(GtkContainer *, GtkWidget *row, gpointer adjustment) {
    if (!row) return;
    GtkAllocation place;
    gtk_widget_get_allocation(row, &place);
    gtk_adjustment_clamp_page(GTK_ADJUSTMENT(adjustment), place.y, place.y + place.height);
}

// A scrolling area for the rows. It asks for the room that the rows would take, so that
// rows that fit show whole, without scroll bars; where the screen has less room, it takes
// what the rest of the window leaves, and scrolls. A row wider than the screen scrolls
// sideways to the drop-down that has the focus.
static GtkWidget *new_rows_pane(GtkWidget *panel) {
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    GtkScrolledWindow *pane = GTK_SCROLLED_WINDOW(scrolled);
    gtk_scrolled_window_set_policy(pane, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(pane, TRUE);
    gtk_scrolled_window_set_propagate_natural_height(pane, TRUE);
    // The drop-downs take the focus, not the area around them.
    gtk_widget_set_can_focus(scrolled, FALSE);
    gtk_container_add(GTK_CONTAINER(scrolled), panel);
    g_signal_connect(panel, "set-focus-child", G_CALLBACK(on_row_focus),
                     gtk_scrolled_window_get_vadjustment(pane));
    gtk_container_set_focus_hadjustment(GTK_CONTAINER(panel),
                                        gtk_scrolled_window_get_hadjustment(pane));
    gtk_widget_show(panel);
    return scrolled;
}

// The first row stays in sight, whatever the message area holds.
static void keep_first_row_in_sight(main_window &shown, GtkWidget *panel) {
    GList *rows = gtk_container_get_children(GTK_CONTAINER(panel));
    int height = 0;
    if (rows) gtk_widget_get_preferred_height(GTK_WIDGET(rows->data), &height, nullptr);
    g_list_free(rows);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(shown.rows_pane), height);
}

// Grows the window, from the size it has, to what its contents ask for, within the room
// on its screen; it never shrinks within that room, so that a size that the user chose
// stays. The message
// area first gets the room that the rest of the window leaves it at its smallest, so that
// the window's smallest size fits the screen too: of the rows, only the first stays.
static void fit_to_screen(main_window &shown) {
    GtkWidget *window = shown.window;
    GdkRectangle room = room_for(window);
    wrap_within(shown.notice, room.width - AROUND_LABEL);
    for (GtkWidget *label : shown.button_labels) wrap_within(label, room.width - AROUND_LABEL);
    int width = 0, height = 0, least = 0, natural = 0, first_width = 0, first_height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    // Until the window system has answered, the size may still be that of the first sketch.
    gtk_window_get_default_size(GTK_WINDOW(window), &first_width, &first_height);
    width = MAX(width, first_width);
    height = MAX(height, first_height);
    gtk_widget_get_preferred_width(window, &least, &natural);
    width = MIN(MAX(width, natural), room.width);
    gtk_widget_get_preferred_height_for_width(window, width, &least, nullptr);
    // The message area is as wide as the window less the border around the contents.
    int inner = width - 2 * gtk_container_get_border_width(GTK_CONTAINER(shown.main_vbox));
    fit_messages(shown.messages, inner,
                 room.height - (least - messages_height(shown.messages, inner)));
    gtk_widget_get_preferred_height_for_width(window, width, &least, &natural);
    height = MIN(MAX(height, natural), room.height);
    gtk_window_resize(GTK_WINDOW(window), width, height);
}

static gboolean on_messages_settled(gpointer window) {
    main_window &shown = *static_cast<main_window *>(window);
    shown.pending_fit = 0;
    if (shown.rows_pane) fit_to_screen(shown);
    return G_SOURCE_REMOVE;
}

// A message changes the room that the rest of the window needs: the fit is made again
// once the message area has its new text. `window` is the main_window.
static void fit_when_messages_change(void *window) {
    main_window &shown = *static_cast<main_window *>(window);
    if (!shown.pending_fit) shown.pending_fit = g_idle_add(on_messages_settled, &shown);
}

// The buttons' access keys, as their translation marks them, are kept for them; the
// groups' labels take theirs in order.
/* TRANSLATORS: the "_" goes before the letter that, with Alt, clicks the button; the two
   buttons need different letters. */
static const char README_BUTTON[] = N_("Save Settings And View _Readme");
static const char EXIT_BUTTON[] = N_("Save Settings and E_xit");

// The toolkit takes most of a second over the widgets of a thousand groups. So a large
// panel shows before the window's first frame only the rows that the window's first size
// holds; the others are made after it, a few rows in each idle turn of the main loop so
// that the window keeps answering, and stay hidden until they are all made: each row
// shown on its own would have the toolkit lay out and draw the panel again. The window
// then grows to them, within the screen. A panel of up to GROUPS_AT_ONCE groups, made in
// a few tens of milliseconds, is made whole at once.
static const int GROUPS_AT_ONCE = 100;
static const int ROWS_PER_TURN = 10;

static bool rows_left(const main_window &shown) {
    return shown.rows_made.next_group < shown.setup.choices.groups.size();
}

// Makes the cells of the groups from the next one to make on, in rows of as many cells as
// the settings' columns, until `rows` more rows are full or no group is left. The counter
// never meets a value of zero or below, which leaves every group in one row. The rows
// made before the first frame show at once, and go to the search.
static void add_rows(main_window &shown, int rows) {
    panel_rows &made = shown.rows_made;
    const std::vector<group> &groups = shown.setup.choices.groups;
    for (; made.next_group < groups.size(); ++made.next_group) {
        const group *G = &groups[made.next_group];
        if (made.column == 1) {
            if (rows-- == 0) break;
            made.row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
            pack(made.panel, made.row);
            if (!made.first_draw_done)
                gtk_widget_show(made.row);
            else
                made.hidden_rows.push_back(made.row);
        }
        GtkWidget *cell = new_group_cell(shown, G, made.choices[G->name]);
        pack(made.row, cell);
        made.cells.push_back({cell, made.row, G, shown.menus.back().combo, {}});
        if (made.column == shown.setup.settings.columns) made.column = 0;
        ++made.column;
    }
    if (made.first_draw_done && made.next_group < groups.size()) return;
    for (GtkWidget *row : made.hidden_rows) gtk_widget_show(row);
    made.hidden_rows.clear();
    add_searched_cells(shown.search, shown.setup.choices, std::move(made.cells));
    made.cells.clear();
}

// Once the window holds the first row: the others, when there are few groups; else as
// many as fit into the room that the window's first size leaves beside the rest of it,
// and one more for a row in part in sight.
static void add_rows_for_first_frame(main_window &shown) {
    if (!shown.rows_made.row) return;
    size_t groups = shown.setup.choices.groups.size() - shown.rows_made.next_group;
    if (groups <= GROUPS_AT_ONCE) return add_rows(shown, static_cast<int>(groups));
    int row = 0, window = 0;
    gtk_widget_get_preferred_height(shown.rows_made.row, &row, nullptr);
    gtk_widget_get_preferred_height(shown.window, nullptr, &window);
    int room = MIN(room_for(shown.window).height, DEFAULT_HEIGHT);
    add_rows(shown, MAX(room - window, 0) / MAX(row, 1) + 1);
}

// `window` is the main_window. Once every row is made, the window grows, within the
// screen, to what the rows made since the first frame ask for.
static gboolean on_idle_rows(gpointer window) {
    main_window &shown = *static_cast<main_window *>(window);
    add_rows(shown, ROWS_PER_TURN);
    if (rows_left(shown)) return G_SOURCE_CONTINUE;
    shown.rows_made.idle = 0;
    fit_to_screen(shown);
    return G_SOURCE_REMOVE;
}

// Idle turns come before the first frame too, while the window waits to be mapped: the
// other rows are made once it is drawn.
static gboolean on_first_draw(GtkWidget *window, cairo_t *, gpointer shown_window) {
    main_window &shown = *static_cast<main_window *>(shown_window);
    g_signal_handler_disconnect(window, shown.rows_made.first_draw);
    shown.rows_made.first_draw = 0;
    shown.rows_made.first_draw_done = true;
    shown.rows_made.idle = g_idle_add(on_idle_rows, &shown);
    return FALSE;
}

void fill_panel(main_window &shown) {
    shown.keys.clear();
    take_access_key_of(_(README_BUTTON), shown.keys);
    take_access_key_of(_(EXIT_BUTTON), shown.keys);
    read_shipped_choices(shown.shipped, shown.setup);
    if (!shown.search.bar)
        gtk_box_pack_start(GTK_BOX(shown.main_vbox), new_search_bar(shown.search, shown.window),
                           FALSE, FALSE, 0);
    GtkWidget *panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    shown.rows_made = {};
    shown.rows_made.panel = panel;
    shown.rows_made.choices = choice_records_by_group(shown.setup.choices);
    add_rows(shown, 1);
    shown.rows_pane = new_rows_pane(panel);
    add_to_main_vbox(shown, shown.rows_pane);
    keep_first_row_in_sight(shown, panel);

    GtkWidget *buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    add_button(shown, buttons, _(README_BUTTON), G_CALLBACK(on_readme));
    add_button(shown, buttons, _(EXIT_BUTTON), G_CALLBACK(on_exit_button));
    add_to_main_vbox(shown, buttons);
    add_rows_for_first_frame(shown);
    if (rows_left(shown))
        shown.rows_made.first_draw =
            g_signal_connect(shown.window, "draw", G_CALLBACK(on_first_draw), &shown);
    warn_about_shared_choices(shown.messages, shown.setup.choices);
    fit_to_screen(shown);
    // The first arrow key picks in the first group.
    if (!shown.menus.empty()) gtk_widget_grab_focus(shown.menus.front().combo);
}

void clear_panel(main_window &shown) {
    GList *children = gtk_container_get_children(GTK_CONTAINER(shown.main_vbox));
    for (GList *child = children; child; child = child->next)
        if (child->data != shown.top_box && child->data != shown.search.bar)
            gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    if (shown.rows_made.first_draw)
        g_signal_handler_disconnect(shown.window, shown.rows_made.first_draw);
    if (shown.rows_made.idle) g_source_remove(shown.rows_made.idle);
    shown.rows_made = {};
    forget_searched_cells(shown.search);
    shown.menus.clear();
    shown.rows_pane = nullptr;
    shown.button_labels.clear();
}

// What the watch of the game file calls; `window` is the main_window.
static void show_settings_of(void *window) {
    show_current_choices(*static_cast<main_window *>(window));
}
static void clear_panel_of(void *window) { clear_panel(*static_cast<main_window *>(window)); }
static void fill_panel_of(void *window) { fill_panel(*static_cast<main_window *>(window)); }

void run_main_window(main_window &shown) {
    fill_panel(shown);
    watch_game_file(shown.setup, shown.messages,
                    {show_settings_of, clear_panel_of, fill_panel_of, &shown});
    gtk_main();
}

// ---- picks and exits -----------------------------------------------------------------

// What a failed pick left, in words that tell the user what to do about it.
static std::string failed_pick_text(catalogue &cat, const group *record, pick_result result) {
    std::string text;
    as_utf8(record->name.c_str(), [&](const gchar *name) {
        const choice_record *kept =
            record->current ? cat.group_choice(record->name, *record->current) : nullptr;
        if (!kept) {
            text = formatted(_("The game file now names no choice for %s."), name);
            return;
        }
        as_utf8(cat.info_of(kept->name).c_str(), [&](const gchar *choice) {
            /* TRANSLATORS: %1$s is a choice, %2$s its group. */
            text = formatted(_("The game file keeps \"%1$s\" for %2$s, and the window shows it."),
                             choice, name);
        });
    });
    if (result == pick_result::kept_changing)
        /* TRANSLATORS: follows one of the two sentences before, after a space. */
        return text + _(" Another program kept writing it; pick again once it is done.");
    /* TRANSLATORS: follows one of the two sentences before, after a space. */
    return text + _(" Make room on its disk or make it writable, then pick again.");
}

// Shows what the pick left in the window: the group's choice, and a failure in the
// message area. A refused pick has said why already, and the error area keeps it.
static void show_pick_outcome(main_window &shown, group *record, const pick_outcome &outcome) {
    game_setup &setup = shown.setup;
    if (record) record->current = outcome.setting;
    show_current_choices(shown);
    if (record && (outcome.result == pick_result::write_failed ||
                   outcome.result == pick_result::kept_changing))
        show_error(shown.messages, failed_pick_text(setup.choices, record, outcome.result));
    else if (outcome.result != pick_result::refused && outcome.result != pick_result::moved_on)
        clear_errors(shown.messages);
}

// "Sound: Surround", for the notification of a pick.
static std::string pick_text(const catalogue &cat, const choice_record *picked) {
    std::string text;
    as_utf8(picked->group.c_str(), [&](const gchar *name) {
        as_utf8(cat.info_of(picked->name).c_str(), [&](const gchar *choice) {
            /* TRANSLATORS: the notification after a pick; %1$s is the group, %2$s the
               choice picked. */
            text = formatted(_("%1$s: %2$s"), name, choice);
        });
    });
    return text;
}

// A pick that could not be made at all (the temporary file or the game file could not be
// opened, say) leaves the game file as it was: the window says why and stays open, so that
// the user can mend the cause and pick again.
static void show_failed_pick(main_window &shown, const failure &why) {
    report(shown.setup.messages, why);
    show_current_choices(shown);
}

void on_choice_picked(main_window &shown, const choice_record *picked) {
    game_setup &setup = shown.setup;
    group *record = setup.choices.find_group(picked->group);
    if (!record) return;
    // The file decides which choice is switched off, and what the window shows afterwards.
    or_failure<pick_outcome> made = pick_choice(setup, picked->group.c_str(), picked->name.c_str());
    if (!made.ok()) return show_failed_pick(shown, made.error());
    const pick_outcome &outcome = *made;
    report_each(setup.messages, outcome.said);
    show_pick_outcome(shown, record, outcome);
    if (outcome.result != pick_result::switched) return;
    // A group that had no choice before cannot be given none again.
    std::optional<taken_pick> pick;
    if (outcome.before && *outcome.before != picked->name)
        pick = taken_pick{picked->group, *outcome.before, picked->name};
    notify_pick(shown.history, pick_text(setup.choices, picked), pick);
}

// Why a pick cannot be taken back: the file holds another choice for the group, or none.
static std::string moved_on_text(const catalogue &cat, const char *group_name,
                                 const std::optional<std::string> &current) {
    std::string text;
    as_utf8(group_name, [&](const gchar *name) {
        if (!current) {
            /* TRANSLATORS: %s is a group. */
            text = formatted(_("Unable to take back the pick of %s: another program has changed "
                               "it since, and the game file now names no choice for it. Nothing "
                               "was changed."),
                             name);
            return;
        }
        as_utf8(cat.info_of(*current).c_str(), [&](const gchar *choice) {
            /* TRANSLATORS: %1$s is a group, %2$s the choice that it has now. */
            text = formatted(_("Unable to take back the pick of %1$s: another program has changed "
                               "it to \"%2$s\" since. Nothing was changed."),
                             name, choice);
        });
    });
    return text;
}

void take_back_newest_pick(main_window &shown) {
    std::optional<taken_pick> newest = take_newest_pick(shown.history);
    if (!newest) return gtk_widget_error_bell(shown.window);
    game_setup &setup = shown.setup;
    const char *name = newest->group.c_str();
    or_failure<pick_outcome> made =
        pick_choice_from(setup, name, newest->before.c_str(), newest->after.c_str());
    if (!made.ok()) {
        keep_pick(shown.history, std::move(*newest));
        return show_failed_pick(shown, made.error());
    }
    const pick_outcome &outcome = *made;
    report_each(setup.messages, outcome.said);
    // The group may have gone from the header since; the file has the last word.
    show_pick_outcome(shown, setup.choices.find_group(name), outcome);
    if (outcome.result == pick_result::moved_on)
        show_error(shown.messages, moved_on_text(setup.choices, name, outcome.setting));
    else if (outcome.result == pick_result::write_failed ||
             outcome.result == pick_result::kept_changing)
        keep_pick(shown.history, std::move(*newest));
}

// The pager needs a terminal for its input and output; without one (a start from a desktop
// menu or a file manager), or without a pager, the readme gets a window of its own.
void exit_through_readme(main_window &shown, int exitval) {
    (void)exitval;
    static const char README[] = "documentation/readme.txt";
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        execlp("less", "less", README, static_cast<char *>(nullptr));
    gtk_widget_hide(shown.window);
    show_readme_window(shown.setup.messages, README);
}

void exit_without_readme(int exitval) {
    (void)exitval;
    exit(0);
}

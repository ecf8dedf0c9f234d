#include "display_gtk.h"

#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "file.h"
#include "messages_gtk.h"
#include "readme_gtk.h"
#include "watch_gtk.h"

static GtkWidget *window;
static GtkWidget *main_vbox;
// The first child of main_vbox: the notice and, below it, the message area.
static GtkWidget *top_box;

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

static GtkWidget *new_label(const char *text) {
    GtkWidget *label = nullptr;
    as_utf8(text, [&](const gchar *shown) { label = gtk_label_new(shown); });
    return label;
}

// ---- the window ----------------------------------------------------------------------

// Every pick is written when it is made, so closing loses nothing. Closing while a message
// that ends the program is on screen ends it as dismissing the message would.
[[noreturn]] static void close_window() { exit(EndingWithMessage() ? 255 : 0); }
static void on_destroy(GtkWidget *, gpointer) { close_window(); }
static gboolean on_delete(GtkWidget *, GdkEvent *, gpointer) { close_window(); }

void InitGraphics(int *argc, char ***argv) {
    // The first argument is cut to the installation directory by now: from it the toolkit
    // would name the program, and the window's class, after that directory.
    g_set_prgname("setup");
    gtk_init(argc, argv);

    char title[1000] = "Quorvane Configurator";
    // A name that long keeps the default title rather than a cut one.
    if (strlen(CONFIG.program_name) + 3 <= 799)
        snprintf(title, sizeof title, "Program Configuration - %s - Version 0.4.0",
                 CONFIG.program_name);
    const char static_text[1000] = "Quorvane requires the latest drivers for your video card.\n"
                                   "If you run into problems please upgrade your video drivers.";

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    as_utf8(title, [](const gchar *shown) { gtk_window_set_title(GTK_WINDOW(window), shown); });
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
    gtk_container_set_border_width(GTK_CONTAINER(window), 0);

    main_vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    gtk_container_set_border_width(GTK_CONTAINER(main_vbox), 1);
    gtk_container_add(GTK_CONTAINER(window), main_vbox);

    top_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    pack(main_vbox, top_box);
    gtk_widget_show(top_box);
    GtkWidget *notice = gtk_label_new(static_text);
    pack(top_box, notice);
    gtk_widget_show(notice);
    gtk_widget_show(main_vbox);
    gtk_widget_realize(window);
    gtk_widget_show(window);
    ShowMessagesIn(window, top_box);
}

// ---- the choice panel ----------------------------------------------------------------

// Each drop-down keeps its group's choice records in item order, to turn a picked index
// back into its record.
static const char CHOICES_KEY[] = "setup-choices";

static GPtrArray *choices_of(GtkWidget *combo) {
    return static_cast<GPtrArray *>(g_object_get_data(G_OBJECT(combo), CHOICES_KEY));
}

static void on_pick(GtkComboBox *combo, gpointer) {
    int index = gtk_combo_box_get_active(combo);
    if (index < 0) return;
    auto *choices = choices_of(GTK_WIDGET(combo));
    ClickButton(GTK_WIDGET(combo), static_cast<catagory *>(g_ptr_array_index(choices, index)));
}

// A GTK 3 drop-down steps its choice on a turn of the mouse wheel, which would rewrite
// the user's file while they only meant to scroll: the drop-down's own handling is
// stopped, and the event goes on to its parents.
static gboolean on_scroll(GtkWidget *combo, GdkEvent *, gpointer) {
    g_signal_stop_emission_by_name(combo, "scroll-event");
    return FALSE;
}

static void on_readme(GtkButton *, gpointer) { myexit(0); }
static void on_exit_button(GtkButton *, gpointer) { myexitnoreadme(0); }

// A group's drop-down, empty until the walk over the choices fills it.
struct choice_menu {
    group *G;
    GtkWidget *combo;
};

static GtkWidget *new_choice_menu() {
    GtkWidget *combo = gtk_combo_box_text_new();
    g_object_set_data_full(G_OBJECT(combo), CHOICES_KEY, g_ptr_array_new(),
                           reinterpret_cast<GDestroyNotify>(g_ptr_array_unref));
    g_signal_connect(combo, "scroll-event", G_CALLBACK(on_scroll), nullptr);
    g_signal_connect(combo, "changed", G_CALLBACK(on_pick), nullptr);
    return combo;
}

static void add_choice(GtkWidget *combo, catagory *C) {
    as_utf8(GetInfo(C->name), [&](const gchar *label) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), label);
    });
    C->button = combo;
    g_ptr_array_add(choices_of(combo), C);
}

// One walk over the choice list fills every drop-down, each with its group's choices in
// list order; a walk per group would make a large header cost the square of its size.
static void fill_menus(const std::vector<choice_menu> &menus) {
    std::unordered_map<std::string_view, std::vector<GtkWidget *>> combos_of_group;
    for (const choice_menu &menu : menus) combos_of_group[menu.G->name].push_back(menu.combo);
    for (catagory *C = &CATS; C; C = C->next) {
        if (!C->name) continue;
        auto found = combos_of_group.find(C->group);
        if (found == combos_of_group.end()) continue;
        for (GtkWidget *combo : found->second) add_choice(combo, C);
    }
}

// Shows the group's current choice. A setting that names none of its choices shows no
// item, so that every item can be picked. In GTK 3 setting the item emits "changed" too,
// and only a user's pick may rewrite the file; an item already shown is left alone, so
// that nothing flickers.
static void show_current_choice(const choice_menu &menu) {
    GPtrArray *choices = choices_of(menu.combo);
    int shown = -1;
    for (guint i = 0; menu.G->setting && shown < 0 && i < choices->len; ++i) {
        auto *C = static_cast<catagory *>(g_ptr_array_index(choices, i));
        if (strcmp(C->name, menu.G->setting) == 0) shown = i;
    }
    GtkComboBox *combo = GTK_COMBO_BOX(menu.combo);
    if (gtk_combo_box_get_active(combo) == shown) return;
    g_signal_handlers_block_by_func(combo, reinterpret_cast<gpointer>(on_pick), nullptr);
    gtk_combo_box_set_active(combo, shown);
    g_signal_handlers_unblock_by_func(combo, reinterpret_cast<gpointer>(on_pick), nullptr);
}

// The drop-downs of the panel as it stands, one per group cell.
static std::vector<choice_menu> MENUS;

void ShowSettings() {
    for (const choice_menu &menu : MENUS) show_current_choice(menu);
}

// The group's name above its drop-down; the label names the drop-down for screen readers.
static GtkWidget *new_group_cell(group *G, std::vector<choice_menu> &menus) {
    GtkWidget *cell = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget *label = new_label(G->name);
    pack(cell, label);
    gtk_widget_show(label);
    GtkWidget *combo = new_choice_menu();
    menus.push_back({G, combo});
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), combo);
    gtk_widget_show(combo);
    pack(cell, combo);
    gtk_widget_show(cell);
    return cell;
}

static void add_to_main_vbox(GtkWidget *child) {
    pack(main_vbox, child);
    gtk_widget_show(child);
}

static void add_button(GtkWidget *box, const char *text, GCallback clicked) {
    GtkWidget *button = gtk_button_new_with_label(text);
    g_signal_connect(button, "clicked", clicked, nullptr);
    gtk_widget_show(button);
    pack(box, button);
}

// ---- rows that do not fit the screen

// Room left for the frame and title bar that a window manager adds around the window.
static const int FRAME_ALLOWANCE = 48;

// The height that the window can take on its monitor's work area (the screen less panels).
static int available_height() {
    GdkDisplay *display = gtk_widget_get_display(window);
    GdkMonitor *monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(window));
    if (!monitor) return G_MAXINT;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return area.height - FRAME_ALLOWANCE;
}

// When a drop-down takes the keyboard focus, its whole row scrolls into view, the group
// names above the drop-downs included.
static void on_row_focus(GtkContainer *, GtkWidget *row, gpointer adjustment) {
    if (!row) return;
    GtkAllocation place;
    gtk_widget_get_allocation(row, &place);
    gtk_adjustment_clamp_page(GTK_ADJUSTMENT(adjustment), place.y, place.y + place.height);
}

// Moves the rows, from `first_row` up to the buttons, into a scrolling area in their place,
// and returns it.
static GtkWidget *scroll_rows(GList *first_row) {
    int position = 0;
    gtk_container_child_get(GTK_CONTAINER(main_vbox), GTK_WIDGET(first_row->data), "position",
                            &position, nullptr);
    GtkWidget *panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    for (GList *row = first_row; row->next; row = row->next) {
        GtkWidget *widget = GTK_WIDGET(row->data);
        g_object_ref(widget);
        gtk_container_remove(GTK_CONTAINER(main_vbox), widget);
        pack(panel, widget);
        g_object_unref(widget);
    }
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), panel);
    g_signal_connect(panel, "set-focus-child", G_CALLBACK(on_row_focus),
                     gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)));
    add_to_main_vbox(scrolled);
    gtk_box_reorder_child(GTK_BOX(main_vbox), scrolled, position);
    gtk_widget_show(panel);
    return scrolled;
}

// Rows that would make the window taller than the screen scroll, so that the notice and
// the buttons stay in reach. The scrolling area takes all the height that the rest of the
// window leaves; rows that fit stay as they are.
static void fit_rows_to_screen() {
    int needed = 0;
    gtk_widget_get_preferred_height(window, &needed, nullptr);
    int available = available_height();
    GList *children = gtk_container_get_children(GTK_CONTAINER(main_vbox));
    // The rows lie between the notice, the first child, and the buttons, the last.
    GList *first_row = children ? children->next : nullptr;
    if (first_row && first_row->next && needed > available) {
        GtkWidget *scrolled = scroll_rows(first_row);
        int rest = 0, pane = 0;
        gtk_widget_get_preferred_height(window, &rest, nullptr);
        gtk_widget_get_preferred_height(scrolled, &pane, nullptr);
        gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scrolled),
                                                   available - (rest - pane));
    }
    g_list_free(children);
}

void FillMainWindow() {
    // Rows hold CONFIG.columns cells; the counter never meets a value of zero or below,
    // which leaves every group in one row.
    int column = 1;
    GtkWidget *hbox = nullptr;
    for (group *G = &GROUPS; G; G = G->next) {
        if (!G->name) continue;
        if (column == 1) hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
        pack(hbox, new_group_cell(G, MENUS));
        if (column == CONFIG.columns) {
            add_to_main_vbox(hbox);
            column = 0;
        }
        ++column;
    }
    if (column != 1) add_to_main_vbox(hbox);
    fill_menus(MENUS);
    ShowSettings();

    GtkWidget *buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    add_button(buttons, "Save Settings And View Readme", G_CALLBACK(on_readme));
    add_button(buttons, "Save Settings and Exit", G_CALLBACK(on_exit_button));
    add_to_main_vbox(buttons);
    fit_rows_to_screen();
    WarnAboutSharedChoices();
}

void ClearPanel() {
    GList *children = gtk_container_get_children(GTK_CONTAINER(main_vbox));
    for (GList *child = children; child; child = child->next)
        if (child->data != top_box) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    MENUS.clear();
}

void ShowMain() {
    FillMainWindow();
    WatchGameFile();
    gtk_main();
}

// ---- picks and exits -----------------------------------------------------------------

static void store_outcome(group *G, const pick_outcome &outcome) {
    if (outcome.setting) {
        StoreSetting(G, outcome.setting->c_str());
    } else {
        free(G->setting);
        G->setting = nullptr;
    }
}

// What a failed pick left, in words that tell the user what to do about it.
static std::string failed_pick_text(const group *G, pick_result result) {
    std::string text;
    as_utf8(G->name, [&](const gchar *name) {
        const catagory *kept = GetGroupChoice(G->name, G->setting);
        if (!kept) {
            text = std::string("The game file now names no choice for ") + name + ".";
            return;
        }
        as_utf8(GetInfo(kept->name), [&](const gchar *choice) {
            text = std::string("The game file keeps \"") + choice + "\" for " + name +
                   ", and the window shows it.";
        });
    });
    if (result == pick_result::kept_changing)
        return text + " Another program kept writing it; pick again once it is done.";
    return text + " Make room on its disk or make it writable, then pick again.";
}

void ClickButton(GtkWidget *w, catagory *CUR) {
    (void)w;
    group *G = GetGroupStruct(CUR->group);
    if (!G) return;
    // The file decides which choice is switched off, and what the window shows afterwards.
    pick_outcome outcome = PickChoice(CUR->group, CUR->name);
    store_outcome(G, outcome);
    ShowSettings();
    if (outcome.result == pick_result::write_failed || outcome.result == pick_result::kept_changing)
        ShowError(failed_pick_text(G, outcome.result));
    else
        ClearErrors();
}

// The pager needs a terminal for its input and output; without one (a start from a desktop
// menu or a file manager), or without a pager, the readme gets a window of its own.
void myexit(int exitval) {
    (void)exitval;
    static const char README[] = "documentation/readme.txt";
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        execlp("less", "less", README, static_cast<char *>(nullptr));
    gtk_widget_hide(window);
    ShowReadmeWindow(README);
}

void myexitnoreadme(int exitval) {
    (void)exitval;
    exit(0);
}

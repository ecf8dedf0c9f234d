// A bare GTK 3 program that shows the widgets of the configurator's window, built the
// plain way, with nothing read from disk: what the window's start is measured against.
//
//   bare_window GROUPS CHOICES COLUMNS
#include <cstdlib>
#include <gtk/gtk.h>
#include <string>

// Packs with expand and fill off and no padding, so every widget keeps its natural size instead of
// stretching to fill its box.
static void pack(GtkWidget *box, GtkWidget *child) {
    gtk_box_pack_start(GTK_BOX(box), child, FALSE, FALSE, 0);
}

// Rows of COLUMNS cells, each a group's name above its drop-down of CHOICES items.
static GtkWidget *new_rows(int groups, int choices, int columns) {
    GtkWidget *panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    GtkWidget *row = nullptr;
    for (int g = 0; g < groups; ++g) {
        // A new row starts every `columns` groups, and `row` takes it for the cells that follow:
        // with 7 groups and 3 columns, rows start at groups 0, 3 and 6 and hold 3, 3 and 1 cells.
        // `columns` must not be zero.
        if (g % columns == 0) pack(panel, row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2));
        GtkWidget *cell = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        std::string name = "G" + std::to_string(g);
        // The underscore makes the next letter the label's mnemonic, and the line that sets the
        // mnemonic widget sends that key to the drop-down.
        GtkWidget *label = gtk_label_new_with_mnemonic(("_" + name).c_str());
        GtkWidget *combo = gtk_combo_box_text_new();
        for (int c = 0; c < choices; ++c)
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo),
                                           (name + " choice " + std::to_string(c)).c_str());
        // Selects the first item, so each drop-down shows a choice from the start.
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), combo);
        pack(cell, label);
        pack(cell, combo);
        pack(row, cell);
    }
    return panel;
}

int main(int argc, char **argv) {
    // gtk_init takes GTK's own options out of argv, so the count checked next is of what is left.
    gtk_init(&argc, &argv);
    if (argc != 4) return 2;
    int groups = atoi(argv[1]), choices = atoi(argv[2]), columns = atoi(argv[3]);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Program Configuration - Q - Version 0.4.0");
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    // Closing the window ends gtk_main and so the program.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget *main_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    gtk_container_add(GTK_CONTAINER(window), main_box);

    GtkWidget *notice = gtk_label_new("Quorvane requires the latest drivers for your video card.\n"
                                      "If you run into problems please upgrade your video "
                                      "drivers.");
    gtk_label_set_justify(GTK_LABEL(notice), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(notice), TRUE);
    pack(main_box, notice);

    GtkWidget *pane = gtk_scrolled_window_new(nullptr, nullptr);
    // Propagating the natural width and height lets the pane ask for the panel's full size instead
    // of a small scrolled view.
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(pane), TRUE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(pane), TRUE);
    gtk_container_add(GTK_CONTAINER(pane), new_rows(groups, choices, columns));
    pack(main_box, pane);

    GtkWidget *buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    pack(buttons, gtk_button_new_with_mnemonic("Save Settings And View _Readme"));
    pack(buttons, gtk_button_new_with_mnemonic("Save Settings and E_xit"));
    pack(main_box, buttons);

    // Shows every widget inside the window too; gtk_main then runs until the window is destroyed.
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

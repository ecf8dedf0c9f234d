// The dialog of an error that ends the program before its window exists. Started from a
// desktop menu, the program's standard error goes to a log that nobody reads.
#ifndef SETUP_STARTUP_DIALOG_GTK_H
#define SETUP_STARTUP_DIALOG_GTK_H

#include "report.h"

// From now until the window takes the messages over, a message that ends the program also
// shows in a dialog when a display can be opened; the program ends once the user has
// closed it, for the messages reported through `sink`. Without a display, standard error
// alone has it, as before.
void show_startup_failures_in_dialog(message_sink &sink);

#endif

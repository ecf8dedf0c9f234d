// The readme in a window of the program's own, for a start without a terminal (from a
// desktop menu or a file manager), where a pager would have nowhere to show it.
#ifndef SETUP_README_GTK_H
#define SETUP_README_GTK_H

#include "report.h"

// Opens a read-only, scrollable window titled with `path` that shows the file's text in a
// monospace font, or, when the file cannot be read, the system's reason, which also goes
// to standard error. Closing the window ends the process with status 0.
void show_readme_window(const message_sink &sink, const char *path);

#endif

// The one symbol that the window module exports to the program that loads it.
#include <cstring>

#include "display_gtk.h"
#include "messages_gtk.h"
#include "startup_dialog_gtk.h"
#include "window_module.h"

extern "C" __attribute__((visibility("default"))) const void *
setup_window_calls(const char *program_version) {
    static const window_calls calls = {TakeToolkitOptions, ShowStartupFailuresInDialog,
                                       InitGraphics, WarnAboutBrokenGroups, ShowMain};
    return strcmp(program_version, SETUP_VERSION) == 0 ? &calls : nullptr;
}

#include "window_module.h"

#include <glib/gi18n.h>

#include "private_modules.h"

static const private_module WINDOW = {
    SETUP_WINDOW_MODULE,
    SETUP_WINDOW_MODULE_FROM_PROGRAM,
    SETUP_WINDOW_MODULE_INSTALLED,
    SETUP_WINDOW_ENTRY,
    /* TRANSLATORS: %1$s is the window module's file, %2$s the system's reason. */
    N_("Unable to load the window's module %1$s: %2$s\n"),
    /* TRANSLATORS: %1$s is the window module's file, %2$s the program's version. */
    N_("The window's module %1$s is not the one of setup %2$s\n"),
    /* TRANSLATORS: %1$s is a list of files, one per line. */
    N_("The window's module is in none of these places:%1$s\n"),
};

const window_calls &WindowCalls() {
    static const auto *calls = static_cast<const window_calls *>(LoadPrivateModule(WINDOW));
    return *calls;
}

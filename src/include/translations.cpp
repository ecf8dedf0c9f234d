#include "translations.h"

#include <clocale>
#include <cstdlib>
#include <glib/gi18n.h>

void UseTranslations() {
    setlocale(LC_ALL, "");
    const char *directory = getenv("SETUP_LOCALEDIR");
    if (!directory || !*directory) directory = SETUP_INSTALLED_LOCALEDIR;
    bindtextdomain(SETUP_TEXT_DOMAIN, directory);
    // Catalogs are written in UTF-8, and the toolkit shows nothing else.
    bind_textdomain_codeset(SETUP_TEXT_DOMAIN, "UTF-8");
    textdomain(SETUP_TEXT_DOMAIN);
}

#include "translations.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <glib/gi18n.h>
#include <string>
#include <unistd.h>
#include <vector>

// The directory of the running program, its slash included, with every symbolic link
// resolved: a link to the program in a game's directory leads back to the program's own
// directory. Empty when the system does not say.
static std::string program_directory() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
    std::string directory(path, length);
    return directory.substr(0, directory.rfind('/') + 1);
}

// Whether `directory` holds this program's catalog for one of the user's languages.
static bool holds_catalog(const std::string &directory) {
    for (const char *const *language = g_get_language_names(); *language; ++language) {
        std::string catalog = directory + "/" + *language + "/LC_MESSAGES/" SETUP_TEXT_DOMAIN ".mo";
        if (access(catalog.c_str(), R_OK) == 0) return true;
    }
    return false;
}

// The catalogs of the copy of the program that runs: the build tree's beside the program,
// then those of the installation it belongs to, whatever its prefix, then the configured
// prefix's, which also serves a copy of the program in a game's directory.
static std::string catalog_directory() {
    const char *chosen = getenv("SETUP_LOCALEDIR");
    if (chosen && *chosen) return chosen;
    std::string program = program_directory();
    if (!program.empty())
        for (const char *relative : {SETUP_BUILD_LOCALEDIR, SETUP_LOCALEDIR_FROM_PROGRAM})
            if (holds_catalog(program + relative)) return program + relative;
    return SETUP_INSTALLED_LOCALEDIR;
}

void use_translations() {
    setlocale(LC_ALL, "");
    bindtextdomain(SETUP_TEXT_DOMAIN, catalog_directory().c_str());
    // Catalogs are written in UTF-8, and the toolkit shows nothing else.
    bind_textdomain_codeset(SETUP_TEXT_DOMAIN, "UTF-8");
    textdomain(SETUP_TEXT_DOMAIN);
}

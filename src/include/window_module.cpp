#include "window_module.h"

#include <climits>
#include <dlfcn.h>
#include <glib/gi18n.h>
#include <string>
#include <unistd.h>

#include "report.h"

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

// Where the module may be, in the order tried: beside the program (the build tree), the
// private directory of the installation that the program runs from (whatever prefix it was
// installed into), and the private directory that the build was configured to install to,
// for a copy of the program in a game's directory.
static std::vector<std::string> module_places() {
    std::vector<std::string> places;
    std::string directory = program_directory();
    if (!directory.empty()) {
        places.push_back(directory + SETUP_WINDOW_MODULE);
        places.push_back(directory + SETUP_WINDOW_MODULE_FROM_PROGRAM);
    }
    places.push_back(SETUP_WINDOW_MODULE_INSTALLED);
    return places;
}

static const window_calls *load_module(const std::string &path) {
    // Functions are bound as they are first called, as the toolkit's libraries are at a
    // program's start: binding all of theirs at once made the window start later. A module
    // of another version is told apart by the version it is asked for.
    void *module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) /* TRANSLATORS: %1$s is the window module's file, %2$s the system's reason. */
        report_fatal(_("Unable to load the window's module %1$s: %2$s\n"), path.c_str(), dlerror());
    auto entry = reinterpret_cast<window_entry>(dlsym(module, SETUP_WINDOW_ENTRY));
    const window_calls *calls = entry ? entry(SETUP_VERSION) : nullptr;
    if (!calls) /* TRANSLATORS: %1$s is the window module's file, %2$s the program's version. */
        report_fatal(_("The window's module %1$s is not the one of setup %2$s\n"), path.c_str(),
                     SETUP_VERSION);
    return calls;
}

const window_calls &WindowCalls() {
    static const window_calls *calls = nullptr;
    if (calls) return *calls;
    std::vector<std::string> places = module_places();
    for (const std::string &path : places)
        if (access(path.c_str(), F_OK) == 0) return *(calls = load_module(path));
    std::string tried;
    for (const std::string &path : places) tried += "\n  " + path;
    /* TRANSLATORS: %1$s is a list of files, one per line. */
    report_fatal(_("The window's module is in none of these places:%1$s\n"), tried.c_str());
}

#include "private_modules.h"

#include <climits>
#include <dlfcn.h>
#include <glib/gi18n.h>
#include <string>
#include <unistd.h>
#include <vector>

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
static std::vector<std::string> module_places(const private_module &module) {
    std::vector<std::string> places;
    std::string directory = program_directory();
    if (!directory.empty()) {
        places.push_back(directory + module.file);
        places.push_back(directory + module.from_program);
    }
    places.push_back(module.installed);
    return places;
}

using module_entry = const void *(*)(const char *program_version);

static const void *load_module(const private_module &module, const std::string &path) {
    // Functions are bound as they are first called, as a program's own libraries are at
    // its start: binding all of the toolkit's at once made the window start later. A
    // module of another version is told apart by the version it is asked for.
    void *loaded = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!loaded) report_fatal(_(module.cannot_load), path.c_str(), dlerror());
    auto entry = reinterpret_cast<module_entry>(dlsym(loaded, module.entry));
    const void *calls = entry ? entry(SETUP_VERSION) : nullptr;
    if (!calls) report_fatal(_(module.other_version), path.c_str(), SETUP_VERSION);
    return calls;
}

const void *LoadPrivateModule(const private_module &module) {
    std::vector<std::string> places = module_places(module);
    for (const std::string &path : places)
        if (access(path.c_str(), F_OK) == 0) return load_module(module, path);
    std::string tried;
    for (const std::string &path : places) tried += "\n  " + path;
    report_fatal(_(module.nowhere), tried.c_str());
}

/*
 * Builds the lines that explain why a game file could not be read, one for each place it was
 * looked for, each with the path made absolute and the reason found there. unreadable keeps the
 * first line unchanged and adds a line for the plain name. When that name is missing and relative,
 * and an installation directory is known, it adds a second line for the copy beside the program.
 */
#include "file_reasons.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gi18n.h>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptors.h"
#include "report.h"

std::string absolute_path(const std::string &path) {
    if (path.empty() || path[0] == '/') return path;
    char here[PATH_MAX];
    // When the working directory cannot be had, the relative path is returned unchanged rather
    // than failing.
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

std::string file_reason(const std::string &path, const std::string &reason) {
    return absolute_path(path) + ": " + reason + "\n";
}

std::string system_reason(int error) { return strerror(error); }

// Why the file at `path` cannot be read, or empty when it can be now.
static std::string reason_unreadable(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return system_reason(errno);
    if (S_ISDIR(st.st_mode)) return system_reason(EISDIR);
    if (!S_ISREG(st.st_mode)) return _("not a regular file");
    unique_fd fd(open_regular_file(AT_FDCWD, path.c_str()));
    if (!fd) return system_reason(errno);
    return "";
}

failure unreadable(const directories &places, const char *name) {
    failure why = failed(_("Unable to read from %s\n"), name);
    std::string here = reason_unreadable(name);
    // An empty reason means the file could be opened on this second try, so the earlier failure is
    // reported as the system's generic I/O error.
    why.message += file_reason(name, here.empty() ? system_reason(EIO) : here);
    // Only a file missing under its plain name is looked for beside the program.
    struct stat st;
    if (stat(name, &st) != 0 && errno == ENOENT && name[0] != '/' && !places.installation.empty()) {
        std::string installed = in_installation(places, name);
        std::string there = reason_unreadable(installed);
        why.message += file_reason(installed, there.empty() ? system_reason(EIO) : there);
    }
    return why;
}

#include "profiles.h"

#include <fcntl.h>
#include <glib/gi18n.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "general.h"
#include "installation_copy.h"
#include "report.h"

std::string profile_text(const catalogue &cat) {
    std::string text;
    for (const group *G = &cat.groups; G; G = G->next)
        if (G->name && G->current) text += std::string(G->name) + '=' + G->current + '\n';
    return text;
}

// Reads the whole of the file open on `fd`; false when it cannot.
static bool read_all(int fd, std::string &text) {
    char buffer[64 * 1024];
    for (ssize_t n; (n = read_some(fd, buffer, sizeof buffer)) != 0; text.append(buffer, n))
        if (n < 0) return false;
    return true;
}

// A profile's name as its messages give it.
static std::string profile_name(const std::string &path) {
    return path == "-" ? _("standard input") : path;
}

// The path is taken from where the program was started, as the user typed it there.
bool read_profile(const message_sink &sink, const directories &places, const std::string &path,
                  std::vector<wanted_pick> &picks) {
    std::string name = profile_name(path), text;
    unique_fd file(path == "-" ? dup(STDIN_FILENO)
                               : openat(places.start, path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!file || fstat(file.fd, &st) != 0 || S_ISDIR(st.st_mode) || !read_all(file.fd, text)) {
        report(sink, _("Unable to read the profile %s\n"), name.c_str());
        return false;
    }
    bool whole = true;
    long number = 0;
    for (size_t at = 0; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line =
            without_trailing_blanks(std::string_view(text).substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == line.size()) {
            /* TRANSLATORS: the profile's name, its line number and the line itself. */
            report(sink, _("%s:%ld: expected GROUP=CHOICE, not %.*s\n"), name.c_str(), number + 1,
                   static_cast<int>(line.size()), line.data());
            whole = false;
            continue;
        }
        picks.push_back(
            {{std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))},
             name + ":" + std::to_string(number + 1) + ": "});
    }
    return whole;
}

bool read_defaults(const game_setup &setup, std::vector<wanted_pick> &picks) {
    installation_copy copy = or_fatal(setup.messages, ReadInstallationCopy(setup));
    if (!copy.separate()) {
        report(setup.messages, "%s", copy.absence.c_str());
        return false;
    }
    for (const group *G = &setup.choices.groups; G; G = G->next) {
        if (const std::string *installed = InstalledChoice(copy, G->name))
            picks.push_back({{G->name, *installed}, copy.path + ": "});
    }
    return true;
}

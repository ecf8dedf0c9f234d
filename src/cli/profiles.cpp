#include "profiles.h"

#include <fcntl.h>
#include <glib/gi18n.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "central.h"
#include "general.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "report.h"
#include "text_form.h"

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

static bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The installation's copy is the file that a new player starts from.
installation_copy read_installation_copy(const game_setup &setup) {
    installation_copy copy{InInstallation(setup.places, setup.settings.config_file), {}, {}};
    const char *path = copy.path.c_str();
    unique_fd file(open_regular_file(AT_FDCWD, path));
    struct stat own, in_use;
    if (!file || fstat(file.fd, &own) != 0) {
        copy.absence = formatted(
            _("There is nothing to reset to: the installation has no copy of the game's file "
              "at %s\n"),
            path);
        return copy;
    }
    if (stat(GameFilePath(setup).c_str(), &in_use) == 0 && same_file(own, in_use)) {
        copy.absence = formatted(_("There is nothing to reset to: the game's file in use is the "
                                   "installation's own copy, %s\n"),
                                 path);
        return copy;
    }
    game_text text = or_fatal(setup.messages, read_game_text(file.fd, path));
    auto choices = read_all_choices(text.fd());
    std::unordered_map<std::string, std::string> settings =
        or_fatal(setup.messages, read_settings(setup.settings, text.fd()));
    std::optional<block_states> states;
    if (choices && lseek(text.fd(), 0, SEEK_SET) == 0) states = read_block_states(text.fd());
    if (!states) report_fatal(setup.messages, _("Unable to read from %s\n"), path);
    for (const group *G = &setup.choices.groups; G; G = G->next) {
        if (!G->name) continue;
        auto found = settings.find(G->name);
        std::optional<std::string> set;
        if (found != settings.end()) set = found->second;
        if (std::optional<std::string> choice = current_choice((*choices)[G->name], *states, set))
            copy.choices.emplace(G->name, *choice);
    }
    return copy;
}

bool read_defaults(const game_setup &setup, std::vector<wanted_pick> &picks) {
    installation_copy copy = read_installation_copy(setup);
    if (!copy.absence.empty()) {
        report(setup.messages, "%s", copy.absence.c_str());
        return false;
    }
    for (const group *G = &setup.choices.groups; G; G = G->next) {
        if (!G->name) continue;
        auto found = copy.choices.find(G->name);
        if (found != copy.choices.end())
            picks.push_back({{G->name, found->second}, copy.path + ": "});
    }
    return true;
}

/*
 * Finds the installation's copy of the game file and, when it is a file apart from the one in use,
 * reads each group's current choice from it as the game would. read_installation_copy opens the
 * copy and compares it with the file in use by device and inode, and only then calls read_choices.
 * The two lookups below read only the choices map that this fills.
 */
#include "installation_copy.h"

#include <fcntl.h>
#include <glib/gi18n.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptors.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "report.h"
#include "text_form.h"

// Two paths that reach one file, through a link for instance, share device and inode, so they
// count as the same file.
static bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Each group of the copy's own header is taken with the copy's own choices, so that the
// result does not hang on the catalogue of the file in use, which the window may reload.
static std::optional<failure> read_choices(const program_settings &settings, int fd,
                                           const char *path, installation_copy &copy) {
    or_failure<game_text> text = read_game_text(fd, path);
    if (!text.ok()) return text.error();
    or_failure<std::unordered_map<std::string, std::string>> settings_read =
        read_settings(settings, text->fd());
    if (!settings_read.ok()) return settings_read.error();
    auto choices = read_all_choices(text->fd());
    std::optional<block_states> states;
    // The scan for the choices has read through the text, so it is rewound first; a failed read of
    // the choices, the rewind or the block states all give the same failure.
    if (choices && lseek(text->fd(), 0, SEEK_SET) == 0) states = read_block_states(text->fd());
    if (!states) return failed(_("Unable to read from %s\n"), path);
    for (const auto &[group, names] : *choices) {
        auto found = settings_read->find(group);
        std::optional<std::string> set;
        if (found != settings_read->end()) set = found->second;
        // A group left without a current choice gets no entry, so installed_choice returns null
        // for it.
        if (std::optional<std::string> choice = current_choice(names, *states, set))
            copy.choices.emplace(group, *choice);
    }
    return std::nullopt;
}

or_failure<installation_copy> read_installation_copy(const game_setup &setup) {
    installation_copy copy{in_installation(setup.places, setup.settings.config_file), {}, {}};
    const char *path = copy.path.c_str();
    unique_fd file(open_regular_file(AT_FDCWD, path));
    struct stat own, in_use;
    // A copy that cannot be opened or stat'ed is reported as absent, not as a failure.
    if (!file || fstat(file.fd, &own) != 0) {
        copy.absence = formatted(
            _("There is nothing to reset to: the installation has no copy of the game's file "
              "at %s\n"),
            path);
        return copy;
    }
    // When the file in use cannot be stat'ed, the copy counts as separate and is read.
    if (stat(game_file_path(setup).c_str(), &in_use) == 0 && same_file(own, in_use)) {
        copy.absence = formatted(_("There is nothing to reset to: the game's file in use is the "
                                   "installation's own copy, %s\n"),
                                 path);
        return copy;
    }
    if (std::optional<failure> error = read_choices(setup.settings, file.fd, path, copy))
        return *error;
    return copy;
}

const std::string *installed_choice(const installation_copy &copy, const std::string &group) {
    auto found = copy.choices.find(group);
    return found == copy.choices.end() ? nullptr : &found->second;
}

const std::string *differing_installed_choice(const installation_copy &copy,
                                              const std::string &group,
                                              const std::optional<std::string> &current) {
    const std::string *installed = installed_choice(copy, group);
    // With installed "A": a current of none or "B" returns "A"; a current of "A" returns null.
    return installed && (!current || *installed != current) ? installed : nullptr;
}

#include "profiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gi18n.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptors.h"
#include "installation_copy.h"
#include "name_escapes.h"
#include "report.h"
#include "text_helpers.h"
#include "xml_scan.h"

std::string profile_text(const catalogue &cat) {
    std::string text;
    for (const group &G : cat.groups)
        if (G.current)
            text += profile_form(G.name, name_role::group) + '=' +
                    profile_form(*G.current, name_role::choice) + '\n';
    return text;
}

// Bounds far above any real profile, whose lines hold names that a header line of at most
// 1,023 bytes declares: a device or a file that is no profile is refused before it fills
// the memory. The messages name them.
static const size_t PROFILE_MOST_BYTES = 1024 * 1024;
static const size_t LINE_MOST_BYTES = 64 * 1024;
// How much of a refused line its message quotes.
static const size_t QUOTED_CHARACTERS = 60;

enum class read_outcome { read, failed, too_large };

// Reads the whole of the file open on `fd`, up to one byte past the bound.
static read_outcome read_all(int fd, std::string &text) {
    char buffer[64 * 1024];
    for (ssize_t n; (n = read_some(fd, buffer, sizeof buffer)) != 0; text.append(buffer, n)) {
        if (n < 0) return read_outcome::failed;
        if (text.size() > PROFILE_MOST_BYTES) return read_outcome::too_large;
    }
    return text.size() > PROFILE_MOST_BYTES ? read_outcome::too_large : read_outcome::read;
}

// Whether the text is UTF-16: by its byte order mark, or by the NUL that half of each
// character of plain text is.
static bool is_utf16(std::string_view text) {
    if (text.size() < 2) return false;
    if (text.substr(0, 2) == "\xff\xfe" || text.substr(0, 2) == "\xfe\xff") return true;
    return (text[0] == '\0') != (text[1] == '\0');
}

// A profile's name as its messages give it.
static std::string profile_name(const std::string &path) {
    return path == "-" ? _("standard input") : path;
}

// The escape that a message shows for a byte that no profile line holds, where the line
// holds one: a NUL byte would cut a name short, and a CR that no LF follows ends no line
// here (a CRLF line end is a line end and its trailing blanks).
static const char *unexpected_byte(std::string_view line) {
    if (line.find('\0') != std::string_view::npos) return "\\0";
    if (line.find('\r') != std::string_view::npos) return "\\r";
    return nullptr;
}

// Adds the pick of line `number`; false, having said why, when the line is none that a
// profile holds. Lines are quoted shortened, with the bytes that cannot be seen escaped.
static bool read_line(const message_sink &sink, const std::string &name, long number,
                      std::string_view raw, std::vector<wanted_pick> &picks) {
    std::string_view line = without_trailing_blanks(raw);
    std::string quoted = shown(line, QUOTED_CHARACTERS);
    if (raw.size() > LINE_MOST_BYTES) {
        /* TRANSLATORS: the profile's name, its line number and the start of the line. */
        report(sink, _("%s:%ld: the line is longer than 64 KiB: %s\n"), name.c_str(), number,
               quoted.c_str());
        return false;
    }
    if (const char *bad = unexpected_byte(line)) {
        /* TRANSLATORS: the profile's name, its line number, a byte written as \0 (NUL) or
           \r (carriage return), and the line with such bytes written so. */
        report(sink, _("%s:%ld: unexpected %s in the line %s\n"), name.c_str(), number, bad,
               quoted.c_str());
        return false;
    }
    if (line.empty() || line[0] == '#') return true;
    size_t equals = split_point(line);
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == line.size()) {
        /* TRANSLATORS: the profile's name, its line number and the line itself. */
        report(sink, _("%s:%ld: expected GROUP=CHOICE, not %.*s\n"), name.c_str(), number,
               static_cast<int>(quoted.size()), quoted.data());
        return false;
    }
    picks.push_back({{unescaped(line.substr(0, equals)), unescaped(line.substr(equals + 1))},
                     name + ":" + std::to_string(number) + ": "});
    return true;
}

// Why the profile open on `file` cannot be read, as errno gives it; 0 when it may be.
static int why_unreadable(const unique_fd &file) {
    struct stat st;
    if (!file || fstat(file.fd, &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

// The path is taken from where the program was started, as the user typed it there.
bool read_profile(const message_sink &sink, const directories &places, const std::string &path,
                  std::vector<wanted_pick> &picks) {
    std::string name = profile_name(path), text;
    unique_fd file(path == "-" ? dup(STDIN_FILENO)
                               : openat(places.start, path.c_str(), O_RDONLY | O_CLOEXEC));
    int error = why_unreadable(file);
    read_outcome outcome = error ? read_outcome::failed : read_all(file.fd, text);
    if (outcome == read_outcome::failed) {
        if (!error) error = errno; // of the read that failed
        // Beneath the first line, the path as the user gave it and why.
        std::string text = formatted(_("Unable to read the profile %s\n"), name.c_str()) + name +
                           ": " + strerror(error) + "\n";
        report(sink, "%s", text.c_str());
    }
    if (outcome == read_outcome::too_large) {
        /* TRANSLATORS: %s is the profile's name. */
        report(sink, _("The profile %s is larger than 1 MiB\n"), name.c_str());
    }
    if (outcome != read_outcome::read) return false;
    std::string_view lines = text;
    if (lines.substr(0, BYTE_ORDER_MARK_SIZE) == BYTE_ORDER_MARK)
        lines.remove_prefix(BYTE_ORDER_MARK_SIZE);
    if (is_utf16(lines)) {
        /* TRANSLATORS: %s is the profile's name. */
        report(sink, _("The profile %s is in UTF-16; save it as UTF-8\n"), name.c_str());
        return false;
    }
    bool whole = true;
    long number = 0;
    for (size_t at = 0; at < lines.size();) {
        size_t end = std::min(lines.find('\n', at), lines.size());
        whole = read_line(sink, name, ++number, lines.substr(at, end - at), picks) && whole;
        at = end + 1;
    }
    return whole;
}

// A group named for the reset must have a choice to go back to: leaving it as it is would
// pass for a reset that was made.
static bool named_groups_installed(const message_sink &sink, const installation_copy &copy,
                                   const std::vector<std::string> &groups) {
    bool all = true;
    for (const std::string &name : groups)
        if (!installed_choice(copy, name)) {
            report(sink,
                   /* TRANSLATORS: %1$s is a group, %2$s the path of the installation's copy. */
                   _("There is nothing to reset %1$s to: the installation's own copy, %2$s, "
                     "gives it no choice\n"),
                   name.c_str(), copy.path.c_str());
            all = false;
        }
    return all;
}

bool read_defaults(const game_setup &setup, const std::vector<std::string> &groups,
                   std::vector<wanted_pick> &picks) {
    installation_copy copy = or_fatal(setup.messages, read_installation_copy(setup));
    if (!copy.separate()) {
        report(setup.messages, "%s", copy.absence.c_str());
        return false;
    }
    if (!named_groups_installed(setup.messages, copy, groups)) return false;
    auto add_pick = [&](const std::string &group) {
        if (const std::string *installed = installed_choice(copy, group))
            picks.push_back({{group, *installed}, copy.path + ": "});
    };
    if (!groups.empty())
        for (const std::string &name : groups) add_pick(name);
    else
        for (const group &G : setup.choices.groups) add_pick(G.name);
    return true;
}

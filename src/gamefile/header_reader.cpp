// The header of the game's file: its groups, their choices, descriptions and settings.
#include "header_reader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gi18n.h>
#include <unistd.h>
#include <unordered_set>

#include "descriptors.h"
#include "file_lookup.h"
#include "file_reasons.h"
#include "game_setup.h"
#include "header_lines.h"
#include "text_form.h"
#include "text_helpers.h"
#include "xml_scan.h"

// Calls `take` with each word of `words`, cutting the text as it goes.
template <typename Take> static void for_each_word(char *words, Take take) {
    for (char *rest; (rest = next_parm(words)); words = rest) take(words);
}

static void read_groups(char *words, catalogue &cat) {
    for_each_word(words, [&](char *word) { cat.add_group(word); });
}

static void read_choices(char *words, catalogue &cat) {
    char *choices = next_parm(words);
    if (!choices) return;
    for_each_word(choices, [&](char *word) { cat.add_choice(words, word); });
}

// "#desc": a word, then the rest of the line as the value.
template <typename Store> static void read_word_and_value(char *words, Store store) {
    char *value = next_parm(words);
    if (value) store(words, value);
}

// Whether the piece of `size` bytes that `fgets` just read leaves more of its line unread.
static bool line_goes_on(FILE *fp, const char *piece, size_t size) {
    if (size == 0 || piece[size - 1] == '\n') return false;
    int next = getc(fp);
    if (next == EOF) return false;
    ungetc(next, fp);
    return true;
}

// The piece of `text` that `view` shows, ended in place for the readers that take C strings.
static char *cut_in_place(char *text, std::string_view view) {
    char *piece = text + (view.data() - text);
    piece[view.size()] = '\0';
    return piece;
}

// Reads what `fgets` would into `line` of `limit` bytes: up to and with the next line end,
// at most `limit - 1` bytes, ended with a NUL. Returns the number of bytes read, NUL bytes
// of the text counted (they would cut its length short); 0 at the end of the file or when
// the read fails. Asking the stream for its position instead costs a system call a line.
static size_t read_piece(FILE *fp, char *line, size_t limit) {
    size_t size = 0;
    for (int c; size + 1 < limit && (c = getc_unlocked(fp)) != EOF;) {
        line[size++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[size] = '\0';
    return ferror(fp) ? 0 : size;
}

// Calls `take` with the number of the line, the keyword and the rest of each directive of
// the header, in order, up to "#endheader", and `too_long` with the number of each line
// that is read in pieces, each piece judged as a line of its own.
template <typename Take, typename TooLong>
static void for_each_numbered_directive(FILE *fp, Take take, TooLong too_long) {
    char line[LINE_READ_LIMIT + 1];
    long number = 1;
    bool continued = false;
    for (size_t size; (size = read_piece(fp, line, LINE_READ_LIMIT)) != 0;) {
        bool goes_on = line_goes_on(fp, line, size);
        if (goes_on && !continued) too_long(number);
        long here = number;
        bool first_piece = here == 1 && !continued;
        if (!goes_on) ++number;
        continued = goes_on;

        if (first_piece && strncmp(line, BYTE_ORDER_MARK, BYTE_ORDER_MARK_SIZE) == 0)
            memmove(line, line + BYTE_ORDER_MARK_SIZE, strlen(line) - BYTE_ORDER_MARK_SIZE + 1);
        std::optional<header_directive> directive = directive_in(line);
        if (!directive) continue;
        if (directive->keyword == "endheader") return;
        take(here, cut_in_place(line, directive->keyword), cut_in_place(line, directive->rest));
    }
}

template <typename Take> static void for_each_directive(FILE *fp, Take take) {
    for_each_numbered_directive(
        fp, [&](long, char *keyword, char *rest) { take(keyword, rest); }, [](long) {});
}

void scan_header(FILE *fp, const header_listener &listener) {
    for_each_numbered_directive(fp, listener.directive, listener.too_long);
}

static void read_directive(catalogue &cat, char *keyword, char *rest) {
    if (strcmp(keyword, "groups") == 0) return read_groups(rest, cat);
    if (strcmp(keyword, "cat") == 0) return read_choices(rest, cat);
    if (strcmp(keyword, "set") == 0) {
        std::optional<set_words> set = set_words_in(rest);
        if (!set) return;
        if (group *record = cat.find_group(std::string(set->group)))
            record->setting = std::string(set->value);
        return;
    }
    if (strcmp(keyword, "desc") == 0)
        return read_word_and_value(rest, [&](const char *name, const char *info) {
            if (choice_record *record = cat.find_choice(name)) record->info = info;
        });
}

static catalogue read_header(FILE *fp) {
    catalogue cat;
    for_each_directive(fp, [&](char *keyword, char *rest) { read_directive(cat, keyword, rest); });
    return cat;
}

// Where a stream over a descriptor of the caller's has got to.
struct read_position {
    int fd;
    off_t at;
};

static ssize_t read_on(void *position, char *buffer, size_t size) {
    auto *where = static_cast<read_position *>(position);
    ssize_t n;
    do n = pread(where->fd, buffer, size, where->at);
    while (n < 0 && errno == EINTR);
    if (n > 0) where->at += n;
    return n;
}

static int forget_position(void *position) {
    delete static_cast<read_position *>(position);
    return 0;
}

// A stream of its own over the open file `fd`, from its start; null when it cannot be had.
// The stream reads at offsets of its own and leaves the descriptor open: a second
// descriptor of the file, closed afterwards, would spoil what the first one reads on FAT
// through FUSE.
static FilePtr stream_from_start(int fd) {
    cookie_io_functions_t io = {read_on, nullptr, nullptr, forget_position};
    auto *position = new read_position{fd, 0};
    FilePtr fp(fopencookie(position, "r", io));
    if (!fp) delete position;
    return fp;
}

or_failure<opened_game_text> open_game_text(game_setup &setup) {
    const char *name = setup.settings.config_file.c_str();
    unique_fd fd(open_fd_here_or_installed(setup.places, name, &setup.game_file_installed));
    if (!fd) return unreadable(setup.places, name);
    or_failure<game_text> text = read_game_text(fd.fd, name);
    if (!text.ok()) return text.error();
    return opened_game_text{std::move(fd), std::move(*text)};
}

std::optional<failure> read_game_header(game_setup &setup) {
    or_failure<opened_game_text> opened = open_game_text(setup);
    if (!opened.ok()) return opened.error();
    FilePtr fp = stream_from_start(opened->text.fd());
    if (!fp) return failed(_("Unable to read from %s\n"), setup.settings.config_file.c_str());
    setup.choices = read_header(fp.get());
    return std::nullopt;
}

bool reread_game_header_from(catalogue &cat, int fd) {
    FilePtr fp = stream_from_start(fd);
    if (!fp) return false;
    cat = read_header(fp.get());
    return true;
}

static std::unordered_map<std::string, std::string> settings_in(FILE *fp) {
    std::unordered_set<std::string> declared;
    std::unordered_map<std::string, std::string> settings;
    for_each_directive(fp, [&](char *keyword, char *rest) {
        if (strcmp(keyword, "groups") == 0) {
            for_each_word(rest, [&](char *word) { declared.insert(word); });
        } else if (strcmp(keyword, "set") == 0) {
            std::optional<set_words> set = set_words_in(rest);
            if (set && declared.count(std::string(set->group)))
                settings[std::string(set->group)] = set->value;
        }
    });
    return settings;
}

or_failure<std::unordered_map<std::string, std::string>>
read_settings(const program_settings &settings, int fd) {
    FilePtr fp = stream_from_start(fd);
    if (!fp) return failed(_("Unable to read from %s\n"), settings.config_file.c_str());
    return settings_in(fp.get());
}

std::optional<std::unordered_map<std::string, std::vector<std::string>>> read_all_choices(int fd) {
    FilePtr fp = stream_from_start(fd);
    if (!fp) return std::nullopt;
    std::unordered_map<std::string, std::vector<std::string>> choices;
    for_each_directive(fp.get(), [&](char *keyword, char *rest) {
        char *listed = strcmp(keyword, "cat") == 0 ? next_parm(rest) : nullptr;
        if (!listed) return;
        std::vector<std::string> &own = choices[rest];
        for_each_word(listed, [&](char *word) { own.emplace_back(word); });
    });
    return choices;
}

std::string game_file_path(const game_setup &setup) {
    const char *name = setup.settings.config_file.c_str();
    return setup.game_file_installed ? in_installation(setup.places, name) : name;
}

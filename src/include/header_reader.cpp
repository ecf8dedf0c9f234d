// The header of the game's file: its groups, their choices, descriptions and settings.
#include "header_reader.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "central.h"
#include "file.h"
#include "file_lookup.h"
#include "general.h"
#include "report.h"

bool origconfig = false;

// calloc zeroes each record, so its name and next start null; tail_of and the readers rely on that
// null next to find a list's end.
static void *new_record(size_t size) {
    void *record = calloc(1, size);
    if (!record) {
        report_fatal("Out of memory\n");
    }
    return record;
}

// The lists end in a zeroed spare record, and this walk returns it as the next one to fill.
template <typename Record> static Record *tail_of(Record *head) {
    while (head->next) head = head->next;
    return head;
}

// Calls `take` with each word of `words`, cutting the text as it goes.
template <typename Take> static void for_each_word(char *words, Take take) {
    // A word reaches `take` only when next_parm finds a rest after it.
    for (char *rest; (rest = next_parm(words)); words = rest) take(words);
}

// Each group name fills the spare tail record, then a new zeroed record is linked on and becomes
// the tail, so G_CURRENT always points at an unfilled record.
static void read_groups(char *words, group *&G_CURRENT) {
    for_each_word(words, [&](char *word) {
        G_CURRENT->name = NewString(word);
        G_CURRENT->next = static_cast<group *>(new_record(sizeof(group)));
        G_CURRENT = G_CURRENT->next;
    });
}

// The first word names the group and the rest are its choices: "Video low high" gives two records
// that share one copy of "Video".
static void read_choices(char *words, catagory *&C_CURRENT) {
    char *choices = next_parm(words);
    if (!choices) return;
    // One copy of the group word, shared by all of the line's choices.
    char *shared_group = nullptr;
    for_each_word(choices, [&](char *word) {
        // The copy is made lazily, so a line with a group but no choices allocates nothing.
        if (!shared_group) shared_group = NewString(words);
        C_CURRENT->name = NewString(word);
        C_CURRENT->next = static_cast<catagory *>(new_record(sizeof(catagory)));
        C_CURRENT->group = shared_group;
        C_CURRENT = C_CURRENT->next;
    });
}

// "#set" and "#desc": a word, then the rest of the line as the value.
template <typename Store> static void read_word_and_value(char *words, Store store) {
    char *value = next_parm(words);
    if (value) store(words, value);
}

// The text of a directive line after its '#', or null when the line holds no directive.
static char *directive_of(char *line) {
    char *text = line;
    // A line opening with '<' has its directive five characters in; a shorter such line holds
    // none, and a "##" line is never a directive.
    if (line[0] == '<') {
        if (strlen(line) < 5) return nullptr;
        text = line + 5;
    }
    if (text[0] != '#' || text[1] == '#') return nullptr;
    return text + 1;
}

// Calls `take` with the keyword and the rest of each directive line of the header, in
// order, up to "#endheader".
template <typename Take> static void for_each_directive(FILE *fp, Take take) {
    // The buffer has room to spare, since fgets stops at LINE_READ_LIMIT - 1 characters plus its
    // terminator.
    char line[LINE_READ_LIMIT + 1];
    while (fgets(line, LINE_READ_LIMIT, fp)) {
        char *keyword = directive_of(line);
        if (!keyword) continue;
        chomp(keyword);
        char *rest = next_parm(keyword);
        if (!rest) continue;
        // The end of the header is seen only once next_parm has found a rest on its line.
        if (strcmp(keyword, "endheader") == 0) return;
        take(keyword, rest);
    }
}

static void read_header(FILE *fp) {
    // Reading starts from the current tails, so a second read appends records after those already
    // loaded instead of replacing them.
    group *G_CURRENT = tail_of(&GROUPS);
    catagory *C_CURRENT = tail_of(&CATS);
    for_each_directive(fp, [&](char *keyword, char *rest) {
        if (strcmp(keyword, "groups") == 0) {
            read_groups(rest, G_CURRENT);
        } else if (strcmp(keyword, "cat") == 0) {
            read_choices(rest, C_CURRENT);
        } else if (strcmp(keyword, "set") == 0) {
            read_word_and_value(rest, SetGroup);
        } else if (strcmp(keyword, "desc") == 0) {
            read_word_and_value(rest, SetInfo);
        }
    });
}

void LoadConfig() {
    FilePtr fp(open_here_or_installed(CONFIG.config_file, &origconfig));
    if (!fp) report_fatal("Unable to read from %s\n", CONFIG.config_file);
    read_header(fp.get());
}

bool ReloadConfigFrom(int fd) {
    // The header is read through a duplicate, so closing the FILE leaves the caller's fd open; the
    // duplicate shares the file offset, which is why the rewind comes first, and why the caller's
    // offset ends wherever reading stopped.
    int own = lseek(fd, 0, SEEK_SET) == 0 ? dup(fd) : -1;
    FilePtr fp(own >= 0 ? fdopen(own, "r") : nullptr);
    if (!fp) {
        if (own >= 0) close(own);
        return false;
    }
    read_header(fp.get());
    return true;
}

static std::optional<std::string> setting_in(FILE *fp, const char *group) {
    bool declared = false;
    std::optional<std::string> setting;
    // A set line counts only once some groups line has named the group; "#set Video low" before
    // "#groups Video" is ignored.
    for_each_directive(fp, [&](char *keyword, char *rest) {
        if (strcmp(keyword, "groups") == 0) {
            for_each_word(rest, [&](char *word) { declared |= strcmp(word, group) == 0; });
        } else if (strcmp(keyword, "set") == 0 && declared) {
            read_word_and_value(rest, [&](char *name, char *value) {
                if (strcmp(name, group) == 0) setting = value;
            });
        }
    });
    return setting;
}

std::optional<std::string> read_setting(const char *group) {
    FilePtr fp(open_here_or_installed(CONFIG.config_file, nullptr));
    if (!fp) report_fatal("Unable to read from %s\n", CONFIG.config_file);
    return setting_in(fp.get(), group);
}

std::optional<std::string> read_setting(const char *group, int fd) {
    int own = lseek(fd, 0, SEEK_SET) == 0 ? dup(fd) : -1;
    FilePtr fp(own >= 0 ? fdopen(own, "r") : nullptr);
    if (!fp) {
        if (own >= 0) close(own);
        report_fatal("Unable to read from %s\n", CONFIG.config_file);
    }
    return setting_in(fp.get(), group);
}

std::string GameFilePath() {
    // origconfig, set by LoadConfig, decides between the plain name and its installed form.
    return origconfig ? mangle_config(CONFIG.config_file) : CONFIG.config_file;
}

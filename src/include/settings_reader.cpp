// The configurator's own settings: "setup.config", one key and its value per line.
#include "file.h"

#include <cstdlib>
#include <cstring>
#include <glib/gi18n.h>

#include "central.h"
#include "file_lookup.h"
#include "general.h"
#include "report.h"

// Records which keys were stored with a usable value; apply_defaults gives a default for each one
// left false, and a missing config_file is reported as fatal.
struct found_flags {
    bool got_name = false;
    bool got_config = false;
    bool got_temp = false;
    bool got_column = false;
};

// One string setting: its key word, the CONFIG field and found flag it sets through member
// pointers, and its two report texts, which are marked for translation and translated only when
// reported.
struct string_key {
    const char *key;
    char *global_settings::*field;
    bool found_flags::*found;
    const char *duplicate;
    const char *missing;
};

static const string_key STRING_KEYS[] = {
    {"program_name", &global_settings::program_name, &found_flags::got_name,
     N_("Duplicate program_name in config file\n"), N_("Missing parameter for program_name\n")},
    {"config_file", &global_settings::config_file, &found_flags::got_config,
     N_("Duplicate config_file in config file\n"), N_("Missing parameter for config_file\n")},
    {"temp_file", &global_settings::temp_file, &found_flags::got_temp,
     N_("Duplicate temp_file in config file\n"),
     N_("Missing parameter for temp_file in config file\n")},
};

static void store_string(const string_key &key, const char *parm, found_flags &found) {
    // A field that is already set means the key came before: the first value is kept, and each
    // later one is only reported. An empty value is reported and leaves the flag false, so
    // apply_defaults treats the key as absent.
    char *&field = CONFIG.*key.field;
    if (field) {
        report("%s", _(key.duplicate));
    } else if (*parm == '\0') {
        report("%s", _(key.missing));
    } else {
        field = NewString(parm);
        found.*key.found = true;
    }
}

static void store_columns(const char *parm, found_flags &found) {
    // Only a value above zero counts as set, so a negative value from an earlier line, such as
    // "-2", is replaced by a later line without a report.
    if (CONFIG.columns > 0) {
        report(_("Duplicate columns in config file\n"));
    } else if (*parm == '\0') {
        report(_("Missing parameter for columns in config file\n"));
    } else {
        // atoi gives 0 for text that does not start with a number, such as "abc", and that case is
        // reported as invalid. "5x" gives 5 and is accepted.
        CONFIG.columns = atoi(parm);
        if (CONFIG.columns != 0)
            found.got_column = true;
        else
            report(_("Invalid parameter for column in config file\n"));
    }
}

static void handle_setting(const char *key, const char *parm, found_flags &found) {
    for (const string_key &candidate : STRING_KEYS) {
        if (strcmp(key, candidate.key) == 0) return store_string(candidate, parm, found);
    }
    if (strcmp(key, "columns") == 0) return store_columns(parm, found);
    /* TRANSLATORS: %1$s is the first word of a line of setup.config, %2$s the rest. */
    report(_("Unknown line in config file: %1$s %2$s\n"), key, parm);
}

static void apply_defaults(const found_flags &found) {
    if (!found.got_name) {
        report(_("Unable to find name of program. Using default (Application)\n"));
        CONFIG.program_name = NewString("Application");
    }
    if (!found.got_config) {
        /* TRANSLATORS: "setup.config" and "config_file" are written as they stand; what
           lies between <> may be translated. */
        report_fatal(_("Fatal Error. Name of config file not found. What can I do without a "
                       "config file to modify?\n"
                       "To specify a config file, edit setup.config and add the following line "
                       "(without the <>):\n"
                       "config_file <Name of config file>\n"));
    }
    if (!found.got_temp) {
        report(_("Unable to find name of temporary file. Using default (config.temp)\n"));
        CONFIG.temp_file = NewString("config.temp");
    }
    if (!found.got_column) {
        report(_("Unable to find number of columns. Using default (3)\n"));
        CONFIG.columns = 3;
    }
}

void LoadMainConfig() {
    FilePtr fp(open_here_or_installed("setup.config", nullptr));
    if (!fp) report_fatal(_("Unable to read from %s\n"), "setup.config");

    found_flags found;
    char line[LINE_READ_LIMIT + 1];
    // fgets reads at most LINE_READ_LIMIT - 1 characters, so a longer line is read in parts, and
    // each part is handled as a line of its own.
    while (fgets(line, LINE_READ_LIMIT, fp.get())) {
        // The check comes before chomp, so only a '#' in the very first column marks a comment.
        if (line[0] == '#') continue;
        chomp(line);
        if (line[0] == '\0') continue;
        char *parm = next_parm(line);
        handle_setting(line, parm, found);
    }
    fp.reset();
    apply_defaults(found);
}

void ClearMainConfig() {
    free(CONFIG.program_name);
    free(CONFIG.config_file);
    free(CONFIG.temp_file);
    // Every field is reset along with the freed strings, so a later LoadMainConfig does not take
    // the old values for duplicates.
    CONFIG = global_settings();
}

// The configurator's own settings: "setup.config", one key and its value per line.
#include "settings.h"

#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <glib/gi18n.h>
#include <string>

#include "descriptors.h"
#include "file_lookup.h"
#include "game_setup.h"
#include "report.h"
#include "text_helpers.h"
#include "xml_scan.h"

struct found_flags {
    bool got_name = false;
    bool got_config = false;
    bool got_temp = false;
    bool got_column = false;
};

struct string_key {
    const char *key;
    std::string program_settings::*field;
    bool found_flags::*found;
    const char *duplicate;
    const char *missing;
};

static const string_key STRING_KEYS[] = {
    {"program_name", &program_settings::program_name, &found_flags::got_name,
     N_("Duplicate program_name in config file\n"), N_("Missing parameter for program_name\n")},
    {"config_file", &program_settings::config_file, &found_flags::got_config,
     N_("Duplicate config_file in config file\n"), N_("Missing parameter for config_file\n")},
    {"temp_file", &program_settings::temp_file, &found_flags::got_temp,
     N_("Duplicate temp_file in config file\n"),
     N_("Missing parameter for temp_file in config file\n")},
};

static void store_string(std::vector<std::string> &warnings, program_settings &settings,
                         const string_key &key, const char *parm, found_flags &found) {
    std::string &field = settings.*key.field;
    if (!field.empty()) {
        warnings.push_back(_(key.duplicate));
    } else if (*parm == '\0') {
        warnings.push_back(_(key.missing));
    } else {
        field = parm;
        found.*key.found = true;
    }
}

static void store_columns(std::vector<std::string> &warnings, program_settings &settings,
                          const char *parm, found_flags &found) {
    if (settings.columns > 0) {
        warnings.push_back(_("Duplicate columns in config file\n"));
    } else if (*parm == '\0') {
        warnings.push_back(_("Missing parameter for columns in config file\n"));
    } else {
        settings.columns = atoi(parm);
        if (settings.columns != 0)
            found.got_column = true;
        else
            warnings.push_back(_("Invalid parameter for column in config file\n"));
    }
}

static void handle_setting(std::vector<std::string> &warnings, program_settings &settings,
                           const char *key, const char *parm, found_flags &found) {
    for (const string_key &candidate : STRING_KEYS) {
        if (strcmp(key, candidate.key) == 0)
            return store_string(warnings, settings, candidate, parm, found);
    }
    if (strcmp(key, "columns") == 0) return store_columns(warnings, settings, parm, found);
    /* TRANSLATORS: %1$s is the first word of a line of setup.config, %2$s the rest. */
    warnings.push_back(formatted(_("Unknown line in config file: %1$s %2$s\n"), key, parm));
}

// The directory the readers look in first, where the per-user directory is.
static std::string working_directory() {
    gchar *here = g_get_current_dir();
    std::string directory = here;
    g_free(here);
    return directory;
}

// A user who started the program from a menu learns where the settings were looked for.
static std::string where_to_put_settings(const directories &places) {
    std::string here = working_directory();
    if (here == places.installation)
        return formatted(_("Put setup.config in %s, where the configurator looks for it, and "
                           "start the configurator again."),
                         here.c_str());
    /* TRANSLATORS: the two directories where setup.config was looked for, in that order. */
    return formatted(_("Put setup.config in %1$s or in %2$s, where the configurator looks for "
                       "it, and start the configurator again."),
                     here.c_str(), places.installation.c_str());
}

// The settings file that was read, by the path the user can open it under.
static std::string settings_path(const directories &places, bool fell_back) {
    return fell_back ? in_installation(places, "setup.config")
                     : working_directory() + "/setup.config";
}

// Settings without a line of their own have a default; the game file has none.
static std::optional<failure> apply_defaults(std::vector<std::string> &warnings,
                                             program_settings &settings, const found_flags &found,
                                             const std::string &path) {
    if (!found.got_name) {
        warnings.push_back(_("Unable to find name of program. Using default (Application)\n"));
        settings.program_name = "Application";
    }
    if (!found.got_config) {
        /* TRANSLATORS: follows the message that tells which line to add to setup.config;
           the argument is the path of that file. */
        const char *what_to_do = _("Add that line to %s, then start the configurator again.");
        failure error = failed(
            /* TRANSLATORS: "setup.config" and "config_file" are written as they stand; what
               lies between <> may be translated. */
            _("Fatal Error. Name of config file not found. What can I do without a config file "
              "to modify?\n"
              "To specify a config file, edit setup.config and add the following line (without "
              "the <>):\n"
              "config_file <Name of config file>\n"));
        error.advice = formatted(what_to_do, path.c_str());
        return error;
    }
    if (!found.got_temp) {
        warnings.push_back(
            _("Unable to find name of temporary file. Using default (config.temp)\n"));
        settings.temp_file = "config.temp";
    }
    if (!found.got_column) {
        warnings.push_back(_("Unable to find number of columns. Using default (3)\n"));
        settings.columns = 3;
    }
    return std::nullopt;
}

settings_reading read_program_settings(program_settings &settings, const directories &places) {
    settings_reading read;
    bool fell_back = false;
    FilePtr fp(open_here_or_installed(places, "setup.config", &fell_back));
    if (!fp) {
        failure error = failed(_("Unable to read from %s\n"), "setup.config");
        error.advice = where_to_put_settings(places);
        read.error = std::move(error);
        return read;
    }

    found_flags found;
    char line[LINE_READ_LIMIT + 1];
    for (bool first = true; fgets(line, LINE_READ_LIMIT, fp.get()); first = false) {
        if (first && strncmp(line, BYTE_ORDER_MARK, BYTE_ORDER_MARK_SIZE) == 0)
            memmove(line, line + BYTE_ORDER_MARK_SIZE, strlen(line) - BYTE_ORDER_MARK_SIZE + 1);
        if (line[0] == '#') continue;
        chomp(line);
        if (line[0] == '\0') continue;
        char *parm = next_parm(line);
        handle_setting(read.warnings, settings, line, parm, found);
    }
    fp.reset();
    read.error = apply_defaults(read.warnings, settings, found, settings_path(places, fell_back));
    return read;
}

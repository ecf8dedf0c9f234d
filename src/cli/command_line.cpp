#include "command_line.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <glib/gi18n.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backup.h"
#include "file_check.h"
#include "file_reasons.h"
#include "game_setup.h"
#include "header_reader.h"
#include "installation_copy.h"
#include "json_list.h"
#include "live_blocks.h"
#include "name_escapes.h"
#include "pick.h"
#include "profiles.h"
#include "report.h"
#include "settings.h"
#include "unified_diff.h"

// What --help prints: the usage line, which a usage fault repeats, and the rest.
static const char USAGE_LINE[] =
    /* TRANSLATORS: the option names (--list, --get, --set, --check) stay as they are; GROUP
       and CHOICE may be translated, alike here and in the help text. */
    N_("Usage: setup [--list] [--get GROUP] [--set GROUP=CHOICE] [--check]...\n");
static const char HELP_BODY[] =
    /* TRANSLATORS: the option names stay as they are; keep the descriptions in their
       column, and lines within 80 columns. */
    N_("Without options, setup opens its window. With these, it needs no display:\n"
       "  -h, --help            show this text\n"
       "      --version         show the version\n"
       "      --list            one line per group: its name, a tab, its current choice,\n"
       "                        a tab, its choices separated by spaces and, where the\n"
       "                        installation's copy differs, a tab and its choice\n"
       "      --json            with --list: one JSON document of the game's file, its\n"
       "                        groups, their choices and whether each is in order\n"
       "      --get GROUP       the group's current choice (an empty line if it has none)\n"
       "      --set GROUP=CHOICE\n"
       "                        switch the group to the choice, as picking it in the\n"
       "                        window does\n"
       "      --export          one GROUP=CHOICE line per group that has a current choice,\n"
       "                        in the header's order: a profile for --import\n"
       "      --import FILE     switch the groups as the GROUP=CHOICE lines of FILE say\n"
       "                        (- for standard input); blank lines and lines that start\n"
       "                        with # are skipped\n"
       "      --reset [GROUP...]\n"
       "                        switch every group, or only the groups named, to the\n"
       "                        choice that the installation's own copy of the game's\n"
       "                        file gives it\n"
       "      --dry-run         write nothing, and print what the run would change as a\n"
       "                        unified diff of the game's file\n"
       "      --diff            print what the run changes as a unified diff\n"
       "      --backup[=SUFFIX] when the run changes the game's file, keep its old text\n"
       "                        beside it, named as the file is with SUFFIX added (~ by\n"
       "                        default); standard error names it: Backup: PATH\n"
       "      --unchanged-status\n"
       "                        end with status 3 when the run had nothing to change\n"
       "      --check           one line per fault of the game's file, for its author:\n"
       "                        FILE:LINE: message, in file order; writes nothing\n"
       "Options may be repeated and are carried out in the order given, after every group\n"
       "and choice they name has been found in the game's file. The --set, --import and\n"
       "--reset of a run make one change, where the first of them stands: the game's file\n"
       "is rewritten once, or not at all.\n"
       "Exit status: 0 done, 1 the game's file or the output could not be written or\n"
       "--check found a fault, 2 a wrong option or a group or choice that the game's\n"
       "file does not offer, 3 nothing to change (with --unchanged-status), 255 a fatal\n"
       "error.\n");

// How names are escaped, apart from the body so that the body's translations stay whole.
static const char HELP_NAMES[] =
    /* TRANSLATORS: the option names and the escapes (\t, \n, \\, \r, \=, \#, \xHH) stay as
       they are; keep lines within 80 columns. */
    N_("In names, --list writes a tab, a line feed and a backslash as \\t, \\n and \\\\;\n"
       "--export writes these, a carriage return as \\r, an = and a leading # of a\n"
       "group as \\= and \\#, and a byte that is not text as \\xHH. --set and --import\n"
       "read the same escapes. A profile is UTF-8 text of at most 1 MiB, 64 KiB a line.\n");

static const char VERSION_TEXT[] = "setup " SETUP_VERSION "\n";

// ---- reading the options ---------------------------------------------------------------

enum class request_kind { list, get, set, check, export_profile, import_profile, reset };

struct request {
    request_kind kind;
    std::string group; // for --import, the profile's path
    std::string choice;
    std::vector<std::string> groups = {}; // for --reset, the groups named; none: every group
};

static bool writes(const request &R) {
    return R.kind == request_kind::set || R.kind == request_kind::import_profile ||
           R.kind == request_kind::reset;
}

// What the arguments ask for; the requests in the order given.
struct command_line {
    bool help = false;
    bool version = false;
    bool dry_run = false;
    bool diff = false;
    bool unchanged_status = false;
    bool json = false;
    std::optional<std::string> backup_suffix;
    std::vector<request> requests;
    // Whether the arguments that are no options, read next, name groups of the last --reset.
    bool groups_follow_reset = false;
    std::vector<std::string> stray_arguments; // those that no option takes
    std::string fault; // names what is wrong with the arguments; empty when nothing is
};

// The options, as the parser hands over the next one: the groups of a --reset follow it
// directly, so any other option ends them.
static command_line &next_option(gpointer data) {
    command_line &options = *static_cast<command_line *>(data);
    options.groups_follow_reset = false;
    return options;
}

static gboolean on_help(const gchar *, const gchar *, gpointer data, GError **) {
    next_option(data).help = true;
    return TRUE;
}

static gboolean on_version(const gchar *, const gchar *, gpointer data, GError **) {
    next_option(data).version = true;
    return TRUE;
}

static gboolean on_list(const gchar *, const gchar *, gpointer data, GError **) {
    next_option(data).requests.push_back({request_kind::list, "", ""});
    return TRUE;
}

static gboolean on_check(const gchar *, const gchar *, gpointer data, GError **) {
    next_option(data).requests.push_back({request_kind::check, "", ""});
    return TRUE;
}

static gboolean on_dry_run(const gchar *, const gchar *, gpointer data, GError **) {
    next_option(data).dry_run = true;
    return TRUE;
}

static gboolean on_diff(const gchar *, const gchar *, gpointer data, GError **) {
    next_option(data).diff = true;
    return TRUE;
}

static gboolean on_unchanged_status(const gchar *, const gchar *, gpointer data, GError **) {
    next_option(data).unchanged_status = true;
    return TRUE;
}

// The backup is named as the file is, followed by the suffix, in the file's own directory.
static gboolean on_backup(const gchar *, const gchar *value, gpointer data, GError **error) {
    std::string suffix = value ? value : "~";
    if (suffix.empty() || suffix.find('/') != std::string::npos) {
        g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE,
                    /* TRANSLATORS: %s is what the user gave after --backup=. */
                    _("--backup takes a suffix that is not empty and holds no /, not \"%s\""),
                    suffix.c_str());
        return FALSE;
    }
    next_option(data).backup_suffix = suffix;
    return TRUE;
}

static gboolean on_json(const gchar *, const gchar *, gpointer data, GError **) {
    next_option(data).json = true;
    return TRUE;
}

static gboolean on_export(const gchar *, const gchar *, gpointer data, GError **) {
    next_option(data).requests.push_back({request_kind::export_profile, "", ""});
    return TRUE;
}

static gboolean on_import(const gchar *, const gchar *value, gpointer data, GError **) {
    next_option(data).requests.push_back({request_kind::import_profile, value, ""});
    return TRUE;
}

static gboolean on_reset(const gchar *, const gchar *, gpointer data, GError **) {
    command_line &options = next_option(data);
    options.requests.push_back({request_kind::reset, "", ""});
    options.groups_follow_reset = true;
    return TRUE;
}

// The parser hands over each argument that no option takes where it stands among the
// options, so that it is known whether it follows a --reset.
static gboolean on_argument(const gchar *, const gchar *value, gpointer data, GError **) {
    command_line &options = *static_cast<command_line *>(data);
    if (options.groups_follow_reset)
        options.requests.back().groups.emplace_back(value);
    else
        options.stray_arguments.emplace_back(value);
    return TRUE;
}

static gboolean on_get(const gchar *, const gchar *value, gpointer data, GError **) {
    next_option(data).requests.push_back({request_kind::get, value, ""});
    return TRUE;
}

// Choice names may hold "=" and group names seldom do, so the first "=" splits; a group's
// own "=" is written "\=", as in a profile line, whose escapes the argument takes.
static gboolean on_set(const gchar *, const gchar *value, gpointer data, GError **error) {
    std::string_view text = value;
    size_t equals = split_point(text);
    if (equals == std::string_view::npos) {
        g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE,
                    _("--set takes GROUP=CHOICE, not %s"), value);
        return FALSE;
    }
    next_option(data).requests.push_back(
        {request_kind::set, unescaped(text.substr(0, equals)), unescaped(text.substr(equals + 1))});
    return TRUE;
}

// Each option is handed to its callback as it comes, which keeps the options' order. Names
// in the game's file are bytes in no particular encoding: the filename flag hands them over
// unconverted.
static GOptionEntry in_order(const char *name, char letter, GOptionArgFunc handler,
                             const char *argument) {
    int flags = argument ? G_OPTION_FLAG_FILENAME : G_OPTION_FLAG_NO_ARG;
    return {name,    letter,  flags, G_OPTION_ARG_CALLBACK, reinterpret_cast<gpointer>(handler),
            nullptr, argument};
}

static const GOptionEntry ENTRIES[] = {
    in_order("help", 'h', on_help, nullptr),
    in_order("version", 0, on_version, nullptr),
    in_order("list", 0, on_list, nullptr),
    in_order("json", 0, on_json, nullptr),
    in_order("get", 0, on_get, "GROUP"),
    in_order("set", 0, on_set, "GROUP=CHOICE"),
    in_order("export", 0, on_export, nullptr),
    in_order("import", 0, on_import, "FILE"),
    in_order("reset", 0, on_reset, nullptr),
    in_order("dry-run", 0, on_dry_run, nullptr),
    in_order("diff", 0, on_diff, nullptr),
    {"backup", 0, G_OPTION_FLAG_OPTIONAL_ARG | G_OPTION_FLAG_FILENAME, G_OPTION_ARG_CALLBACK,
     reinterpret_cast<gpointer>(on_backup), nullptr, "SUFFIX"},
    in_order("unchanged-status", 0, on_unchanged_status, nullptr),
    in_order("check", 0, on_check, nullptr),
    {G_OPTION_REMAINING, 0, G_OPTION_FLAG_FILENAME, G_OPTION_ARG_CALLBACK,
     reinterpret_cast<gpointer>(on_argument), nullptr, nullptr},
    {},
};

static bool asks_for_anything(const command_line &options) {
    return options.help || options.version || options.dry_run || options.diff ||
           options.unchanged_status || options.json || options.backup_suffix ||
           !options.requests.empty();
}

// The options that say how a change is made mean nothing without one.
static const char *option_without_change(const command_line &options) {
    for (const request &R : options.requests)
        if (writes(R)) return nullptr;
    if (options.dry_run) return "--dry-run";
    if (options.diff) return "--diff";
    if (options.unchanged_status) return "--unchanged-status";
    if (options.backup_suffix) return "--backup";
    return nullptr;
}

static bool asks_for(const command_line &options, request_kind kind) {
    return std::any_of(options.requests.begin(), options.requests.end(),
                       [kind](const request &R) { return R.kind == kind; });
}

static std::string unexpected(const char *argument) {
    return formatted(argument[0] == '-' ? _("Unknown option %s") : _("Unexpected argument %s"),
                     argument);
}

// Reads a copy of the arguments: the toolkit's own options (such as --display) are passed
// over here and stay, with everything else, in the arguments that the toolkit reads.
static command_line read_command_line(int argc, char **argv) {
    command_line options;
    GOptionContext *context = g_option_context_new(nullptr);
    GOptionGroup *group = g_option_group_new("setup", "", "", &options, nullptr);
    g_option_group_add_entries(group, ENTRIES);
    g_option_context_set_main_group(context, group);
    g_option_context_set_help_enabled(context, FALSE);
    g_option_context_set_ignore_unknown_options(context, TRUE);

    gchar **rest = g_new0(gchar *, argc + 1);
    for (int i = 0; i < argc; ++i) rest[i] = g_strdup(argv[i]);
    GError *error = nullptr;
    if (!g_option_context_parse_strv(context, &rest, &error)) {
        options.fault = error->message;
        g_error_free(error);
    } else if (asks_for_anything(options) && rest[0] && rest[1]) {
        options.fault = unexpected(rest[1]);
    } else if (asks_for_anything(options) && !options.stray_arguments.empty()) {
        options.fault = unexpected(options.stray_arguments.front().c_str());
    } else if (options.json && !asks_for(options, request_kind::list)) {
        /* TRANSLATORS: the option names stay as they are. */
        options.fault = _("--json needs --list");
    } else if (const char *option = option_without_change(options)) {
        /* TRANSLATORS: %s is an option such as --dry-run. */
        options.fault = formatted(_("%s needs --set, --import or --reset"), option);
    }
    g_strfreev(rest);
    g_option_context_free(context);
    return options;
}

// The fault, then the usage line, then `pointer` when there is one.
static void report_usage_fault(const message_sink &sink, const std::string &fault,
                               const char *pointer = "") {
    report(sink, "%s\n%s%s", fault.c_str(), _(USAGE_LINE), pointer);
}

// ---- answering them ------------------------------------------------------------------

// A list cut short must not pass for a whole one.
static int finish_output(const message_sink &sink, int status) {
    if (fflush(stdout) == 0) return status;
    report(sink, _("Unable to write to standard output\n"));
    return 1;
}

static void print(std::string_view text) { fwrite(text.data(), 1, text.size(), stdout); }

// The names separated by spaces, each in the form that `form` gives it.
static std::string joined(const std::vector<std::string> &names,
                          std::string (*form)(std::string_view) = nullptr) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += ' ';
        text += form ? form(names[i]) : names[i];
    }
    return text;
}

// Every group that the window shows, in its order, with the setting that its drop-down
// starts from; where the installation's own copy gives the group another choice, that
// choice in a fourth column, which scripts that read three columns can pass over.
static void list_groups(game_setup &setup) {
    catalogue &cat = setup.choices;
    installation_copy copy = or_fatal(setup.messages, read_installation_copy(setup));
    auto choices = choices_by_group(cat);
    for (const group &G : cat.groups) {
        std::string line = list_form(G.name) + '\t' + list_form(G.current.value_or("")) + '\t';
        auto found = choices.find(G.name);
        if (found != choices.end()) line += joined(found->second, list_form);
        if (const std::string *installed = differing_installed_choice(copy, G.name, G.current))
            line += '\t' + list_form(*installed);
        print(line + '\n');
    }
}

static void print_current(const catalogue &cat, const char *name) {
    const group *record = cat.find_group(name);
    print((record ? record->current.value_or("") : "") + '\n');
}

// Whether the request names a group that the window shows; reports what it does not find.
// `where` comes before the message: a profile's name and line.
static bool group_offered(const message_sink &sink, catalogue &cat, const char *group,
                          const char *where = "") {
    if (cat.find_group(group)) return true;
    report(sink, "%s%s", where, formatted(_("Unknown group %s\n"), group).c_str());
    return false;
}

// Whether each of the groups is one that the window shows; reports each that is not.
static bool all_offered(game_setup &setup, const std::vector<std::string> &groups) {
    bool all = true;
    for (const std::string &name : groups)
        all = group_offered(setup.messages, setup.choices, name.c_str()) && all;
    return all;
}

// Each group's choices, to look up. A profile or a reset names every group, and a walk
// of the catalogue for each would make a large header cost its square.
using choice_index = std::unordered_map<std::string_view, std::unordered_set<std::string_view>>;

static choice_index index_choices(catalogue &cat) {
    choice_index index;
    for (const choice_record &C : cat.choices) index[C.group].insert(C.name);
    return index;
}

// Whether the group, which the window shows, offers the choice; reports it when not.
static bool choice_offered(const message_sink &sink, catalogue &cat, const choice_index &index,
                           const char *group, const char *choice, const char *where = "") {
    auto found = index.find(group);
    if (found != index.end() && found->second.count(choice)) return true;
    /* TRANSLATORS: %1$s is a choice, %2$s its group, %3$s the group's choices separated by
       spaces. */
    std::string message = formatted(_("Unknown choice %1$s in group %2$s; its choices: %3$s\n"),
                                    choice, group, joined(choices_by_group(cat)[group]).c_str());
    report(sink, "%s%s", where, message.c_str());
    return false;
}

// ---- the change that a run makes -------------------------------------------------------

// Whether each pick from `first` on names a group that the window shows and a choice that
// it offers; reports each that does not.
static bool offered_from(const message_sink &sink, catalogue &cat,
                         const std::vector<wanted_pick> &picks, size_t first) {
    if (first == picks.size()) return true;
    choice_index index = index_choices(cat);
    bool all = true;
    for (size_t i = first; i < picks.size(); ++i) {
        const char *group = picks[i].pick.group.c_str(), *where = picks[i].where.c_str();
        bool offered = group_offered(sink, cat, group, where) &&
                       choice_offered(sink, cat, index, group, picks[i].pick.choice.c_str(), where);
        all = all && offered;
    }
    return all;
}

// Every pick that the run's writing requests ask for, in order, once every group and
// choice that the requests name has been found; the status to end with when one cannot
// be had. Each request is judged in the order given, and the first that fails ends the
// judging; a profile has all its lines judged first.
static std::optional<int> wanted_picks(game_setup &setup, const std::vector<request> &requests,
                                       std::vector<wanted_pick> &picks) {
    for (const request &R : requests) {
        size_t first = picks.size();
        bool read = true;
        if (R.kind == request_kind::get &&
            !group_offered(setup.messages, setup.choices, R.group.c_str()))
            return 2;
        if (R.kind == request_kind::set) picks.push_back({{R.group, R.choice}, ""});
        if (R.kind == request_kind::import_profile)
            read = read_profile(setup.messages, setup.places, R.group, picks);
        if (R.kind == request_kind::reset && !all_offered(setup, R.groups)) return 2;
        if (R.kind == request_kind::reset && !read_defaults(setup, R.groups, picks)) return 1;
        if (!offered_from(setup.messages, setup.choices, picks, first) || !read) return 2;
    }
    return std::nullopt;
}

// The game file's path, for the labels of a diff and the JSON list: absolute, as the file is found
// from the per-user directory, which is not where the user stands.
static std::string labelled_path(const game_setup &setup) {
    return absolute_path(game_file_path(setup));
}

struct change_plan {
    bool dry_run;
    bool diff;
    std::optional<std::string> backup_suffix;
};

// Makes, or previews, every pick of the run as one change; the catalogue then holds what
// the file holds, for the requests that follow. Whether the file changed (or would), or
// none after a failure, which ends the run so that no later answer hides it.
static std::optional<bool> make_change(game_setup &setup, const std::vector<wanted_pick> &wanted,
                                       const change_plan &plan) {
    std::vector<pick_request> requests;
    for (const wanted_pick &W : wanted) requests.push_back(W.pick);
    picks_outcome outcome =
        or_fatal(setup.messages, pick_choices(setup, requests,
                                              {!plan.dry_run, plan.dry_run || plan.diff,
                                               plan.dry_run ? std::nullopt : plan.backup_suffix}));
    report_each(setup.messages, outcome.said);
    if (outcome.result != pick_result::switched && outcome.result != pick_result::unchanged)
        return std::nullopt;
    bool backed_up = !outcome.backup.empty();
    if (backed_up)
        /* TRANSLATORS: %s is the backup's path. Programs may read this line; they run the
           program in the C locale for it. */
        report(setup.messages, _("Backup: %s\n"), outcome.backup.c_str());
    if ((plan.dry_run || plan.diff) && outcome.result == pick_result::switched)
        print(unified_diff(outcome.old_text, outcome.new_text, labelled_path(setup)));
    if (!plan.dry_run)
        for (size_t i = 0; i < requests.size(); ++i) {
            setup.choices.find_group(requests[i].group)->current = outcome.settings[i];
        }
    // A change without the backup that was asked for is no success.
    bool backup_missing = !plan.dry_run && plan.backup_suffix &&
                          outcome.result == pick_result::switched && !backed_up;
    if (backup_missing) return std::nullopt;
    return outcome.result == pick_result::switched;
}

// Whether the request needs no group's current choice but the ones that its picks read
// from the file themselves.
static bool needs_no_settings(const request &R) {
    return R.kind == request_kind::set || R.kind == request_kind::check;
}

// The files that a run reads and writes besides the backup, under every path that the
// program may take them from.
static std::vector<std::string> files_in_use(const game_setup &setup) {
    const char *temp = setup.settings.temp_file.c_str();
    return {game_file_path(setup), "setup.config", in_installation(setup.places, "setup.config"),
            temp, in_installation(setup.places, temp)};
}

// What is wrong with the backup's name, found before anything is written: a name the
// system cannot take would fail only once the file is replaced, and a backup that takes
// the place of a file the run uses tramples on it.
static std::string backup_name_fault(const game_setup &setup, const std::string &suffix) {
    backup_site site = locate_backup(game_file_path(setup), suffix);
    if (!backup_name_fits(site))
        /* TRANSLATORS: %s is the backup's path: the game file's and a suffix. */
        return formatted(_("--backup: the backup's name %s is too long"),
                         (site.path.empty() ? site.place.name : site.path).c_str());
    for (const std::string &path : files_in_use(setup))
        if (backup_replaces(site, path))
            /* TRANSLATORS: %s is the backup's path; the file is the game's file, its temporary
               file or setup.config. */
            return formatted(_("--backup: the backup %s would replace a file that setup uses"),
                             site.path.c_str());
    return "";
}

// Prints each fault of the game file for its author, one line each as "FILE:LINE: message"
// on standard output; returns how many it printed.
static size_t print_faults(game_setup &setup) {
    std::vector<file_fault> faults = or_fatal(setup.messages, check_game_file(setup));
    std::string path = game_file_path(setup);
    for (const file_fault &found : faults)
        printf("%s:%ld: %s\n", path.c_str(), found.line, found.message.c_str());
    return faults.size();
}

// Status 3 for a run that had nothing to change, when asked for it.
static const int NOTHING_TO_CHANGE = 3;

// Nothing is written unless every group and choice is found; every writing request is
// carried out where the first of them stands, as one change.
static int run_requests(game_setup &setup, const command_line &options) {
    const std::vector<request> &requests = options.requests;
    settings_reading settings = read_program_settings(setup.settings, setup.places);
    report_each(setup.messages, settings.warnings);
    or_fatal(setup.messages, settings.error);
    // A pick reads its own groups' blocks, so that picks and checks alone spare themselves
    // the scan of the whole file for every group's current choice; the others have the
    // header and the choices from one reading of the file.
    if (std::all_of(requests.begin(), requests.end(), needs_no_settings))
        or_fatal(setup.messages, read_game_header(setup));
    else
        or_fatal(setup.messages, read_game_header_with_choices(setup));
    std::string fault =
        options.backup_suffix ? backup_name_fault(setup, *options.backup_suffix) : "";
    if (!fault.empty()) {
        report_usage_fault(setup.messages, fault);
        return 2;
    }
    std::vector<wanted_pick> wanted;
    if (std::optional<int> status = wanted_picks(setup, requests, wanted)) return *status;
    int status = 0;
    bool changed = false, change_made = false;
    for (const request &R : requests) {
        if (R.kind == request_kind::check && print_faults(setup) > 0) status = 1;
        if (R.kind == request_kind::list && options.json)
            print(groups_json(setup, labelled_path(setup)));
        else if (R.kind == request_kind::list)
            list_groups(setup);
        if (R.kind == request_kind::get) print_current(setup.choices, R.group.c_str());
        if (R.kind == request_kind::export_profile) print(profile_text(setup.choices));
        if (!writes(R) || change_made) continue;
        change_made = true;
        std::optional<bool> made =
            make_change(setup, wanted, {options.dry_run, options.diff, options.backup_suffix});
        if (!made) return finish_output(setup.messages, 1);
        changed = *made;
    }
    if (status == 0 && options.unchanged_status && !changed) status = NOTHING_TO_CHANGE;
    return finish_output(setup.messages, status);
}

// The exit status when the arguments hold options of the program's own; none otherwise.
static std::optional<int> run_options(game_setup &setup, int argc, char **argv) {
    command_line options = read_command_line(argc, argv);
    if (!options.fault.empty()) {
        report_usage_fault(setup.messages, options.fault);
        return 2;
    }
    if (options.help || options.version) {
        print(options.help ? std::string(_(USAGE_LINE)) + _(HELP_BODY) + _(HELP_NAMES)
                           : VERSION_TEXT);
        return finish_output(setup.messages, 0);
    }
    if (options.requests.empty()) return std::nullopt;
    return run_requests(setup, options);
}

void run_command_line(game_setup &setup, int argc, char **argv) {
    // A plain start takes no look at the arguments, so the toolkit finds them as always.
    if (argc <= 1) return;
    if (std::optional<int> status = run_options(setup, argc, argv)) exit(*status);
}

void refuse_unknown_options(const message_sink &sink, int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        // What follows "--" is never an option, and "-" alone names standard input.
        if (strcmp(argument, "--") == 0) return;
        if (argument[0] != '-' || argument[1] == '\0') continue;
        // Without a program option in the arguments nobody would say why the window opened
        // anyway, so the fault points to the options that exist.
        report_usage_fault(sink, unexpected(argument),
                           _("Run \"setup --help\" for what each option does.\n"));
        exit(2);
    }
}

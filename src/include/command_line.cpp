#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <glib/gi18n.h>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "central.h"
#include "file.h"
#include "live_blocks.h"
#include "report.h"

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
       "                        a tab, and its choices separated by spaces\n"
       "      --get GROUP       the group's current choice (an empty line if it has none)\n"
       "      --set GROUP=CHOICE\n"
       "                        switch the group to the choice, as picking it in the\n"
       "                        window does\n"
       "      --check           one line per fault of the game's file, for its author:\n"
       "                        FILE:LINE: message, in file order; writes nothing\n"
       "Options may be repeated and are carried out in the order given, after every group\n"
       "and choice they name has been found in the game's file.\n"
       "Exit status: 0 done, 1 the game's file or the output could not be written or\n"
       "--check found a fault, 2 a wrong option or a group or choice that the game's\n"
       "file does not offer, 255 a fatal error.\n");

static const char VERSION_TEXT[] = "setup 0.4.0\n";

// ---- reading the options ---------------------------------------------------------------

enum class request_kind { list, get, set, check };

struct request {
    request_kind kind;
    std::string group;
    std::string choice;
};

// What the arguments ask for; the requests in the order given.
struct command_line {
    bool help = false;
    bool version = false;
    std::vector<request> requests;
    std::string fault; // names what is wrong with the arguments; empty when nothing is
};

static command_line &options_of(gpointer data) { return *static_cast<command_line *>(data); }

static gboolean on_help(const gchar *, const gchar *, gpointer data, GError **) {
    options_of(data).help = true;
    return TRUE;
}

static gboolean on_version(const gchar *, const gchar *, gpointer data, GError **) {
    options_of(data).version = true;
    return TRUE;
}

static gboolean on_list(const gchar *, const gchar *, gpointer data, GError **) {
    options_of(data).requests.push_back({request_kind::list, "", ""});
    return TRUE;
}

static gboolean on_check(const gchar *, const gchar *, gpointer data, GError **) {
    options_of(data).requests.push_back({request_kind::check, "", ""});
    return TRUE;
}

static gboolean on_get(const gchar *, const gchar *value, gpointer data, GError **) {
    options_of(data).requests.push_back({request_kind::get, value, ""});
    return TRUE;
}

// Choice names may hold "=" and group names seldom do, so the first "=" splits.
static gboolean on_set(const gchar *, const gchar *value, gpointer data, GError **error) {
    const char *equals = strchr(value, '=');
    if (!equals) {
        g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE,
                    _("--set takes GROUP=CHOICE, not %s"), value);
        return FALSE;
    }
    options_of(data).requests.push_back(
        {request_kind::set, std::string(value, equals), std::string(equals + 1)});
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
    in_order("get", 0, on_get, "GROUP"),
    in_order("set", 0, on_set, "GROUP=CHOICE"),
    in_order("check", 0, on_check, nullptr),
    {},
};

static bool asks_for_anything(const command_line &options) {
    return options.help || options.version || !options.requests.empty();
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
    }
    g_strfreev(rest);
    g_option_context_free(context);
    return options;
}

// ---- answering them ------------------------------------------------------------------

// A list cut short must not pass for a whole one.
static int finish_output(int status) {
    if (fflush(stdout) == 0) return status;
    report(_("Unable to write to standard output\n"));
    return 1;
}

static void print(std::string_view text) { fwrite(text.data(), 1, text.size(), stdout); }

static std::string joined(const std::vector<const char *> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += ' ';
        text += names[i];
    }
    return text;
}

// Each group's choices in list order, the order of the window's drop-downs. One walk
// serves every group: a walk per group would make a large header cost its square.
static std::unordered_map<std::string_view, std::vector<const char *>> choices_by_group() {
    std::unordered_map<std::string_view, std::vector<const char *>> choices;
    for (catagory *C = &CATS; C; C = C->next)
        if (C->name) choices[C->group].push_back(C->name);
    return choices;
}

// Every group that the window shows, in its order, with the setting that its drop-down
// starts from.
static void list_groups() {
    auto choices = choices_by_group();
    for (group *G = &GROUPS; G; G = G->next) {
        if (!G->name) continue;
        std::string line = std::string(G->name) + '\t' + (G->setting ? G->setting : "") + '\t';
        auto found = choices.find(G->name);
        if (found != choices.end()) line += joined(found->second);
        print(line + '\n');
    }
}

static void print_setting(const char *group) {
    const char *setting = GetSetting(group);
    print(std::string(setting ? setting : "") + '\n');
}

// Whether the request names a group that the window shows and, for --set, a choice that
// the group offers; reports what it does not find.
static bool offered(const request &R) {
    if (R.kind == request_kind::list || R.kind == request_kind::check) return true;
    const char *group = R.group.c_str();
    if (!GetGroupStruct(group)) {
        report(_("Unknown group %s\n"), group);
        return false;
    }
    if (R.kind == request_kind::get || GetGroupChoice(group, R.choice.c_str())) return true;
    /* TRANSLATORS: %1$s is a choice, %2$s its group, %3$s the group's choices separated by
       spaces. */
    report(_("Unknown choice %1$s in group %2$s; its choices: %3$s\n"), R.choice.c_str(), group,
           joined(choices_by_group()[group]).c_str());
    return false;
}

// The window's pick. The catalogue then holds what the file holds, for the requests that
// follow.
static bool set_choice(const request &R) {
    pick_outcome outcome = PickChoice(R.group.c_str(), R.choice.c_str());
    group *G = GetGroupStruct(R.group.c_str());
    if (outcome.setting) {
        StoreSetting(G, outcome.setting->c_str());
    } else {
        free(G->setting);
        G->setting = nullptr;
    }
    return outcome.result == pick_result::switched || outcome.result == pick_result::unchanged;
}

static bool shows_settings(const request &R) {
    return R.kind == request_kind::get || R.kind == request_kind::list;
}

// Nothing is written unless every group and choice is found; after a failed write the
// requests stop, so that no later answer hides it.
static int run_requests(const std::vector<request> &requests) {
    LoadMainConfig();
    LoadConfig();
    // A pick reads its own group's blocks, so picks alone spare themselves this scan of the
    // whole file.
    if (std::any_of(requests.begin(), requests.end(), shows_settings)) ReadCurrentChoices();
    for (const request &R : requests)
        if (!offered(R)) return 2;
    int status = 0;
    for (const request &R : requests) {
        if (R.kind == request_kind::check && CheckGameFile() > 0) status = 1;
        if (R.kind == request_kind::list) list_groups();
        if (R.kind == request_kind::get) print_setting(R.group.c_str());
        if (R.kind == request_kind::set && !set_choice(R)) return finish_output(1);
    }
    return finish_output(status);
}

// The fault, then the usage line, then `pointer` when there is one.
static void report_usage_fault(const std::string &fault, const char *pointer = "") {
    report("%s\n%s%s", fault.c_str(), _(USAGE_LINE), pointer);
}

// The exit status when the arguments hold options of the program's own; none otherwise.
static std::optional<int> run_options(int argc, char **argv) {
    command_line options = read_command_line(argc, argv);
    if (!options.fault.empty()) {
        report_usage_fault(options.fault);
        return 2;
    }
    if (options.help || options.version) {
        print(options.help ? std::string(_(USAGE_LINE)) + _(HELP_BODY) : VERSION_TEXT);
        return finish_output(0);
    }
    if (options.requests.empty()) return std::nullopt;
    return run_requests(options.requests);
}

void RunCommandLine(int argc, char **argv) {
    // A plain start takes no look at the arguments, so the toolkit finds them as always.
    if (argc <= 1) return;
    if (std::optional<int> status = run_options(argc, argv)) exit(*status);
}

void RefuseUnknownOptions(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        // What follows "--" is never an option, and "-" alone names standard input.
        if (strcmp(argument, "--") == 0) return;
        if (argument[0] != '-' || argument[1] == '\0') continue;
        // Without a program option in the arguments nobody would say why the window opened
        // anyway, so the fault points to the options that exist.
        report_usage_fault(unexpected(argument),
                           _("Run \"setup --help\" for what each option does.\n"));
        exit(2);
    }
}

// Runs switcher passes and picks in a process of their own, so that tests can watch fatal
// ends, resource limits, other users' rights, kills and rival instances from outside.
//
//   switch_driver WORKDIR INSTALLDIR CONFIG_FILE TEMP_FILE ORIGCONFIG ACTION NAME GROUP
//
// ACTION is "disable" or "enable" for one pass, "toggle" for passes that disable and
// enable NAME in turn until the process is killed, "pick" for the window's pick of NAME
// in GROUP, or "picks" for picks of the comma-separated choices in NAME in turn until the
// process is killed. A pick ends with status 1 when the game's file was not written.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "game_setup.h"
#include "header_reader.h"
#include "pick.h"
#include "report.h"
#include "settings.h"
#include "switch_passes.h"
#include "switcher.h"

static std::vector<std::string> split_at_commas(const std::string &list) {
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        names.push_back(list.substr(start, comma - start));
    names.push_back(list.substr(start));
    return names;
}

static bool wrote(pick_result result) {
    return result == pick_result::switched || result == pick_result::unchanged;
}

int main(int argc, char **argv) {
    if (argc != 9 || chdir(argv[1]) != 0) {
        fputs("usage: switch_driver WORKDIR INSTALLDIR CONFIG_FILE TEMP_FILE ORIGCONFIG "
              "ACTION NAME GROUP\n",
              stderr);
        return 2;
    }
    game_setup setup;
    setup.places.installation = argv[2];
    setup.settings.config_file = argv[3];
    setup.settings.temp_file = argv[4];
    setup.game_file_installed = strcmp(argv[5], "1") == 0;
    std::string action = argv[6];
    char *name = argv[7];
    char *group = argv[8];
    int status = 0;
    // A failure ends the driver as it ends the program: its message, then status 255.
    if (action == "disable") or_fatal(setup.messages, disable_choice(setup, name, group));
    if (action == "enable") or_fatal(setup.messages, enable_choice(setup, name, group));
    while (action == "toggle") {
        or_fatal(setup.messages, disable_choice(setup, name, group));
        or_fatal(setup.messages, enable_choice(setup, name, group));
    }
    if (action == "pick" || action == "picks") or_fatal(setup.messages, read_game_header(setup));
    if (action == "pick") {
        pick_outcome outcome = or_fatal(setup.messages, pick_choice(setup, group, name));
        report_each(setup.messages, outcome.said);
        if (!wrote(outcome.result)) status = 1;
    }
    // The window's process has threads of the toolkit's beside the one that picks: a
    // signal may be handed to any of them.
    if (action == "picks") std::thread([] { pause(); }).detach();
    for (std::vector<std::string> names = split_at_commas(name); action == "picks";)
        for (const std::string &choice : names)
            report_each(setup.messages,
                        or_fatal(setup.messages, pick_choice(setup, group, choice.c_str())).said);
    return status;
}

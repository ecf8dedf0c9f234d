// Feeds arbitrary bytes to the header reader as the game's configuration file and checks
// the shape of the catalogue it builds and the answers of its lookups.
#include <string_view>
#include <unordered_map>

#include "fuzz_support.h"
#include "game_setup.h"
#include "header_reader.h"
#include "settings.h"
#include "text_form.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    enter_private_dir();
    silence_program_diagnostics();
    return 0;
}

// Every lookup answers from the first record of its name.
static void check_choices(const catalogue &cat) {
    std::unordered_map<std::string_view, const choice_record *> first;
    for (const choice_record &record : cat.choices) first.emplace(record.name, &record);
    for (const auto &[name, record] : first) {
        require(cat.find_choice(record->name) == record, "choice lookup finds the first match");
        require(cat.info_of(record->name) == record->info.value_or(record->name),
                "description lookup answers from the first match");
        const choice_record *own = cat.group_choice(record->group, record->name);
        require(own && own->group == record->group && own->name == record->name,
                "a group's own lookup finds a choice of that group");
    }
}

static void check_groups(const catalogue &cat) {
    std::unordered_map<std::string_view, const group *> first;
    for (const group &record : cat.groups) first.emplace(record.name, &record);
    for (const auto &[name, record] : first)
        require(cat.find_group(record->name) == record, "group lookup finds the first match");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    write_input("game.conf", as_text(data, size));
    game_setup setup;
    setup.settings.config_file = "game.conf";
    // Refused only in a form that the program does not read.
    bool readable = decode_text(as_text(data, size)).ok();
    require(!read_game_header(setup) == readable,
            "the header of a file in the working directory can be read, in a form it reads");
    require(!setup.game_file_installed, "a file in the working directory is read from there");
    check_choices(setup.choices);
    check_groups(setup.choices);
    return 0;
}

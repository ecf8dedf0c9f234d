// Feeds arbitrary bytes to the reader of "setup.config" and checks what it leaves in
// setup.settings.
#include <cstring>

#include "fuzz_support.h"
#include "game_setup.h"
#include "settings.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    enter_private_dir();
    silence_program_diagnostics();
    return 0;
}

// A stored value is one trimmed piece of one line.
static bool is_trimmed_value(const char *value) {
    size_t length = strlen(value);
    if (length == 0 || strchr(value, '\n')) return false;
    char last = value[length - 1];
    return last != '\r' && last != ' ';
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A file without a usable "config_file" line fails by design; the line appended here
    // keeps every input on the path that goes through, and is only a duplicate when the
    // input names a file itself.
    std::string file(as_text(data, size));
    file += "\nconfig_file appended\n";
    write_input("setup.config", file);

    game_setup setup;
    require(!read_program_settings(setup.settings, setup.places).error,
            "settings with a config_file line load");
    require(!setup.settings.program_name.empty() && !setup.settings.config_file.empty() &&
                !setup.settings.temp_file.empty(),
            "every string setting is filled");
    require(is_trimmed_value(setup.settings.program_name.c_str()) &&
                is_trimmed_value(setup.settings.config_file.c_str()) &&
                is_trimmed_value(setup.settings.temp_file.c_str()),
            "string settings are non-empty trimmed pieces of one line");
    return 0;
}

// The configurator's own settings, read from "setup.config".
#ifndef SETUP_SETTINGS_H
#define SETUP_SETTINGS_H

#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "game_setup.h"

// What a reading of "setup.config" has to say: its warnings about the file's lines and
// the defaults it used, each as standard error shows it, in the order met; and the
// failure, when it could not give the settings. The warnings come before the failure.
struct settings_reading {
    std::vector<std::string> warnings;
    std::optional<failure> error;
};

// Fills `settings` from "setup.config", looked for in the working directory and then in
// the installation directory; fails when there is none or when it names no game file.
[[nodiscard]] settings_reading read_program_settings(program_settings &settings,
                                                     const directories &places);

#endif

// The configurator's own settings, read from "setup.config".
#ifndef SETUP_SETTINGS_H
#define SETUP_SETTINGS_H

#include <optional>

#include "failure.h"
#include "game_setup.h"

// Fills `settings` from "setup.config", looked for in the working directory and then in
// the installation directory; fails when there is none or when it names no game file.
// What it says of the file's lines goes to `sink`.
[[nodiscard]] std::optional<failure> read_program_settings(program_settings &settings,
                                                           const directories &places,
                                                           const message_sink &sink);

#endif

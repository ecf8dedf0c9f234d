// The configurator's own settings, read from "setup.config".
#ifndef SETUP_SETTINGS_H
#define SETUP_SETTINGS_H

#include <optional>

#include "central.h"
#include "failure.h"

// Fills `settings` from "setup.config", looked for in the working directory and then in
// the installation directory; fails when there is none, when it names no game file, or
// when the heap is exhausted. What it says of the file's lines goes to `sink`.
[[nodiscard]] std::optional<failure>
LoadMainConfig(program_settings &settings, const directories &places, const message_sink &sink);

// Releases the settings' strings and zeroes them, so that another settings file can be
// loaded.
void ClearMainConfig(program_settings &settings);

#endif

// The configurator's own settings, read from "setup.config".
#ifndef SETUP_SETTINGS_H
#define SETUP_SETTINGS_H

#include <optional>

#include "failure.h"

// Fills CONFIG from "setup.config"; fails when there is none, when it names no game file,
// or when the heap is exhausted.
[[nodiscard]] std::optional<failure> LoadMainConfig();

// Releases CONFIG's strings and zeroes it, so that another settings file can be loaded.
void ClearMainConfig();

#endif

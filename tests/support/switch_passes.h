// Whole-file passes of the switcher, one choice's blocks turned on or off with nothing
// judged: what the tests, the fuzz targets and the benchmarks drive the switcher with. The
// program itself always picks (pick.h).
#ifndef SETUP_SWITCH_PASSES_H
#define SETUP_SWITCH_PASSES_H

#include <optional>

#include "failure.h"
#include "game_setup.h"

// One pass over the game's configuration file through the temporary file, which keeps
// the new text. The game's file holds its whole old or its whole new text at every
// instant, unless its directory refuses new files and it has to be rewritten in place;
// when it cannot be written the pass reports that and returns. It fails when the game's
// file cannot be read or the temporary file cannot be written or read back.
[[nodiscard]] std::optional<failure> switch_choice_blocks(const game_setup &setup, int setting,
                                                          char *name, char *group);
[[nodiscard]] std::optional<failure> enable_choice(const game_setup &setup, char *name,
                                                   char *group);
[[nodiscard]] std::optional<failure> disable_choice(const game_setup &setup, char *name,
                                                    char *group);

#endif

// The installation's own copy of the game file: the choices that the game shipped with,
// which the per-user copy in use may have moved away from. The command line resets to it
// and lists what differs from it; the window marks what differs and offers to go back.
#ifndef SETUP_INSTALLATION_COPY_H
#define SETUP_INSTALLATION_COPY_H

#include <optional>
#include <string>
#include <unordered_map>

#include "failure.h"
#include "game_setup.h"

struct installation_copy {
    // The installation directory joined with the game file's name.
    std::string path;
    // Why there is nothing to compare with, as the message that says it (its line end
    // included): the installation has no copy there, or the file in use is that copy.
    // Empty when the file in use is a separate copy and this one was read.
    std::string absence;
    // The current choice that the copy gives each group of its own header that has one,
    // by group name; empty when the copy is not separate.
    std::unordered_map<std::string, std::string> choices;

    // Whether the file in use is a per-user copy of its own, apart from this one. Where it
    // is not, nothing differs from the installation's choices and nothing is offered.
    bool separate() const { return absence.empty(); }
};

// Reads the installation's copy as the game reads it. Fails when a separate copy is there
// but cannot be read; an absent copy, or one that is the file in use, is no failure.
or_failure<installation_copy> read_installation_copy(const game_setup &setup);

// The copy's choice for `group`; null when the copy is not separate or gives the group none.
const std::string *installed_choice(const installation_copy &copy, const std::string &group);

// The copy's choice for `group` where it is not `current` (none: the group has no current
// choice); null when they agree, or there is no installed choice to go back to.
const std::string *differing_installed_choice(const installation_copy &copy,
                                              const std::string &group,
                                              const std::optional<std::string> &current);

#endif

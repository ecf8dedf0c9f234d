// Why a file of the game's could not be read or written, and where it was looked for: the
// lines that follow a message's unchanged first line.
#ifndef SETUP_FILE_REASONS_H
#define SETUP_FILE_REASONS_H

#include <string>

#include "failure.h"
#include "game_setup.h"

// The path made absolute from the working directory, where it is relative.
std::string absolute_path(const std::string &path);

// "PATH: REASON\n", with the path made absolute from the working directory.
std::string file_reason(const std::string &path, const std::string &reason);

// The system's reason for `error`, in the user's language.
std::string system_reason(int error);

// The failure "Unable to read from NAME", followed by a line for each place where the file
// was looked for and why it could not be read there: missing, a directory, another kind
// of file, or what the system said when it was opened.
failure unreadable(const directories &places, const char *name);

#endif

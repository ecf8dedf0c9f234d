// The reader of the game file's header, which fills the catalogue, and what the rest of
// the game file's code asks of it.
#ifndef SETUP_HEADER_READER_H
#define SETUP_HEADER_READER_H

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "failure.h"
#include "game_setup.h"
#include "text_form.h"

// The game file, found under its plain name or else beside the program (noted in `setup`),
// opened and decoded once for every reader that needs it; the text reads from the file
// while it is open.
struct opened_game_text {
    unique_fd file;
    game_text text;
};
or_failure<opened_game_text> open_game_text(game_setup &setup);

// Reads the header of the game's configuration file into a new catalogue, which takes the
// setup's old one's place, and notes where the file was found; fails, and leaves the old
// one, when the file cannot be read.
[[nodiscard]] std::optional<failure> read_game_header(game_setup &setup);

// The path that passes and picks write the game's file back to: where it was found.
std::string game_file_path(const game_setup &setup);

// Reads the header of the open game file `fd`, from its start, into a new catalogue in
// `cat`'s place, as read_game_header does; false, with `cat` left as it was, when it cannot be
// read.
bool reread_game_header_from(catalogue &cat, int fd);

// Each declared group's setting as the header reader would store it from the open game
// file `fd`, read from its start: the value of the group's last set line that follows the
// group's declaration.
or_failure<std::unordered_map<std::string, std::string>>
read_settings(const program_settings &settings, int fd);

// Every group's choices as the header of the open game file `fd`, read from its start, gives
// them, in order, from one read of the header; none when it cannot be read.
std::optional<std::unordered_map<std::string, std::vector<std::string>>> read_all_choices(int fd);

// What a scan of the header meets, with the numbers of the lines it comes from.
struct header_listener {
    // Each directive: its keyword, and the rest of its line.
    std::function<void(long line, char *keyword, char *rest)> directive;
    // Each line too long to be read whole: its pieces are judged as lines of their own.
    std::function<void(long line)> too_long;
};

// Reads the header of the file open on `fp` as the header reader does, up to "#endheader".
void scan_header(FILE *fp, const header_listener &listener);

#endif

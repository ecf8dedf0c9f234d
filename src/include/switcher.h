// What the pick asks of the switcher: one rewrite of the game's file by a chain of passes.
#ifndef SETUP_SWITCHER_H
#define SETUP_SWITCHER_H

#include <functional>
#include <string>

#include "file.h"
#include "replace.h"

// The passes that one rewrite of the file makes: one, or a pick's two. Each pass turns a
// line into exactly one line, so a line goes through them all before the next is read,
// and the file is read and replaced once.
struct pass_chain {
    switch_pass passes[2];
    int count;
    std::string cut;     // where the marker helpers cut, reused for every line
    std::string between; // a line as the first pass wrote it, for the second
};

// Whether a new text, open on `fd`, may take the game file's place.
using text_check = std::function<bool(int fd)>;

// One rewrite of the game's file by the chain of passes, made while holding the turn:
// the game's file is read as it stands now, its new text goes to the temporary file and
// takes the game's file's place in one step, unless `accept` refuses it. `switched` when
// the game's file holds the new text; a failed write-back is reported and leaves the
// whole old text, and so does a refusal, which `accept` reports.
pick_result rewrite(const file_turn &turn, pass_chain &chain, const text_check &accept = nullptr);

#endif

// The pick that the window and the command line make, one or a run of them.
#ifndef SETUP_PICK_H
#define SETUP_PICK_H

#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "game_setup.h"
#include "text_form.h"

// What a pick did to the game's file.
enum class pick_result {
    unchanged,     // the file named the choice already; nothing was written
    switched,      // the file holds the new choice
    write_failed,  // the write-back failed, as the outcome says; the file keeps its old text
    kept_changing, // another program kept changing the file; the outcome says so, and it
                   // was left alone
    refused,       // the new text would not leave the choice the group's one live choice;
                   // the outcome says why, and the file keeps its old text
    moved_on,      // a group's current choice was no longer the one that the pick was to
                   // start from; nothing was written, nor said
};

struct pick_outcome {
    pick_result result;
    // The group's setting as the file's header gives it afterwards; none without a set line.
    std::optional<std::string> setting;
    // The group's current choice as the pick found it, before it wrote; none without one.
    std::optional<std::string> before = std::nullopt;
    // What the pick has to tell its user, in order, each as standard error shows it: why
    // it was refused, why the file could not be written, that the file kept changing.
    std::vector<std::string> said = {};
};

// The pick that the window and the command line make: the group's current choice, as the
// file's header names it when the pick runs, is switched off and `choice` on, and the
// group's set line names `choice`. Without a current choice of the group only `choice`
// is switched on. When another program changes the file while the pick reads it, the pick
// starts again from what that program left, a bounded number of times. The new text is
// judged by the game's XML parser as it is written: one that would make a well-formed file
// malformed, move text that shares a line with a marker into or out of a comment, or
// change what the game reads of a block of another group is refused, with nothing
// written. It fails when the file cannot be read
// or the temporary file cannot be written or read back.
or_failure<pick_outcome> pick_choice(const game_setup &setup, const char *group,
                                     const char *choice);

// pick_choice, made only from `from`: when the group's current choice, as the file stands
// once the pick has its turn, is another one or none, nothing is written and the result is
// `moved_on`, with the choice that the file holds as the setting. Taking back an earlier
// pick is this pick of the choice the group had before, from the one the pick gave it, so
// that a change that another program made since is never undone in passing.
or_failure<pick_outcome> pick_choice_from(const game_setup &setup, const char *group,
                                          const char *choice, const char *from);

// Why a pick would be refused: the line to look at, and what the pick would meet there.
struct pick_refusal {
    long line;
    std::string message;
};

// Whether a pick of `choice` in `group` would be refused on the game's text, tried as
// pick_choice tries it, with nothing written; none when it would go through. Fails when
// the file cannot be read.
or_failure<std::optional<pick_refusal>> try_pick(const program_settings &settings,
                                                 const char *group, const char *choice,
                                                 const game_text &text);

// One pick of a run of picks.
struct pick_request {
    std::string group;
    std::string choice;
    // Where given, the pick is made only from this current choice (see pick_choice_from).
    std::optional<std::string> from = std::nullopt;
};

// How a run of picks goes about its change.
struct pick_plan {
    bool write = true;       // false: a preview, which writes nothing, not even the temporary file
    bool keep_texts = false; // keep the file's old and new texts, for a diff
    // Where given, a run that changes the file keeps its old text beside it, under its name
    // followed by this suffix; nothing is changed when no whole copy can be made.
    std::optional<std::string> backup_suffix = std::nullopt;
};

struct picks_outcome {
    // For a preview, `switched` says that the file would change.
    pick_result result;
    // Each request's group's setting afterwards, in the order of the requests; for a
    // preview, as the file holds it now.
    std::vector<std::optional<std::string>> settings;
    // Each request's group's current choice as the run found it, in the same order.
    std::vector<std::optional<std::string>> before;
    // The file's text before and after, when kept and the file changes.
    std::string old_text;
    std::string new_text;
    // The backup's absolute path, when the run changed the file and made one; when the
    // copy could not be named after the change, empty, and `said` tells it.
    std::string backup = {};
    // What the run has to tell its user, as for one pick. A failure after such messages
    // holds them in front of its own.
    std::vector<std::string> said = {};
};

// Every pick of a run as one change: the file is read once, under one turn, and replaced
// once, with each request's group switched as pick_choice would switch it; a group named
// more than once ends with its last request. When any group's new text would not leave
// its choice the group's one live choice, nothing is written. The promises of one pick
// hold for the whole run: another program's change starts it again from what it left. It
// fails as pick_choice does.
or_failure<picks_outcome> pick_choices(const game_setup &setup,
                                       const std::vector<pick_request> &requests,
                                       const pick_plan &plan = {});

#endif

// What the pick asks of the switcher: one rewrite of the game's file by a chain of passes.
#ifndef SETUP_SWITCHER_H
#define SETUP_SWITCHER_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "descriptors.h"
#include "failure.h"
#include "game_setup.h"
#include "outside_changes.h"
#include "replace.h"
#include "text_form.h"
#include "xml_scan.h"

// The form in which a pass writes the blocks of its choice.
enum pass_form : int { COMMENTED_FORM = 1, LIVE_FORM = 2 };

// One pass of the switcher: the form it writes, the choice and group it rewrites, and
// whether it is inside a block that it rewrites.
struct switch_pass {
    int setting; // a pass_form
    const char *name;
    const char *group;
    int commenting; // the pass_form of the block it is inside, or 0 outside any
    // A repair instead: the blocks that name `name` go live, those that name one of these
    // other choices of the group go commented, and the set line names `name`.
    const std::unordered_set<std::string_view> *repairs = nullptr;
};

// The pass that comments out the blocks of `choice` in `group`, the one that makes them
// live, and the one that repairs every block of the group so that `choice` is its one live
// choice and the group's `others` are commented out.
switch_pass disabling_pass(const char *choice, const char *group);
switch_pass enabling_pass(const char *choice, const char *group);
switch_pass repairing_pass(const char *choice, const char *group,
                           const std::unordered_set<std::string_view> &others);

// Why a pass left a line as it stood.
enum class stuck_reason {
    text_beside_marker, // the rewrite would move text beside a marker into or out of a comment
    closer_in_name,     // a set line cannot name the choice: a "-->" in it would end the words
};

// Appends the rewritten form of one line, given without its line end, and "\n" to `out`.
// Where the rewrite would change how the line is read, the line is appended as it stands
// and the reason returned. `cut` is the buffer that the marker helpers cut in; it is handed
// in so that a pass reuses one for every line.
std::optional<stuck_reason> switch_line(switch_pass &pass, std::string_view line, std::string &out,
                                        std::string &cut);

// A line that a pass could not rewrite without changing how the line is read.
struct stuck_line {
    long line;
    const char *group; // the group of the pass
    stuck_reason reason;
};

// The message that another program kept changing the game file until the attempts ran out.
std::string kept_changing_text(const game_setup &setup);

// The passes that one rewrite of the file makes: one, a pick's two, or those of every
// group that a run of picks switches. Each pass turns a line into exactly one line, so a
// line goes through them all before the next is read, and the file is read and replaced
// once.
struct pass_chain {
    std::vector<switch_pass> passes;
    std::string cut;        // where the marker helpers cut, reused for every line
    std::string between[2]; // a line as the passes before the last wrote it, in turn
    // A long chain hands each line only to the passes that can change it, so that a run
    // that switches every group of a large header does not cost its square: the passes
    // of each choice name and each group, the passes inside a block that they rewrite,
    // and those that the line at hand concerns. Filled on first use.
    std::unordered_map<std::string_view, std::vector<size_t>> by_name;
    std::unordered_map<std::string_view, std::vector<size_t>> by_group;
    std::vector<size_t> inside;
    std::vector<size_t> concerned;
    long line = 0;   // the number of the line being switched, counted from 1
    xml_scanner xml; // where the parser stands in the text being switched
    // The lines of the last rewrite that a pass left as they stood, in order.
    std::vector<stuck_line> stuck;
};

// The game's file as one attempt of a pick or a pass reads it: one open file for the
// pick's decision and for the pass, with its stamp from when the attempt began, so that a
// change by another program in between is noticed.
struct game_source {
    unique_fd fd;
    file_stamp stamp;
    // The turn's file; else the file under the plain name or beside the program, whose text
    // goes to a target that does not exist yet (or cannot be read). `target` is then the
    // target's stamp when the attempt began, and `path` the name the source was opened by.
    bool is_target = false;
    file_stamp target;
    std::string path;
    bool leased = false;  // a lease makes other writers wait, and tells when one arrives
    bool settled = false; // false when another program holds the file open for writing
    game_text text;       // what the readers and the passes read of it
};

// Opens the game's file for an attempt; fails when it cannot be opened, is not a regular
// file, or is in a form that the program does not read.
or_failure<game_source> open_source(const game_setup &setup, const file_turn &turn);

// Whether the source is still the file, with the text, that the attempt began with.
bool source_unchanged(const game_source &source, const file_turn &turn);

enum class rewrite_result {
    written,      // the game's file holds the new text
    write_failed, // the write-back failed, as said; the file keeps its old text
    changed,      // another program changed the file meanwhile; nothing was written
    refused,      // the check refused the new text; nothing was written
};

// What watches a rewrite's new text as it is written, and then says whether it may take
// the game file's place, or why it cannot say. `feed` takes the text as the readers read
// it (UTF-8, LF ends), `feed_bytes`, where there is one, the bytes as they go to disk.
struct text_check {
    std::function<void(const char *data, size_t size)> feed;
    std::function<or_failure<bool>()> accept;
    std::function<void(const char *data, size_t size)> feed_bytes = {};
};

// One rewrite of the game's file by the chain of passes, made while holding the turn:
// the source is read from its start, its new text goes to the temporary file and takes
// the game's file's place in one step, unless the file changed since the attempt began
// or `check` refuses the new text. A failure leaves no new file beside the game's file.
// What the user is to be told (why the file could not be written) goes to `said`.
or_failure<rewrite_result> rewrite(const game_setup &setup, const file_turn &turn,
                                   game_source &source, pass_chain &chain,
                                   std::vector<std::string> &said, text_check *check = nullptr);

// The same rewrite with its new text handed to `check` alone: nothing is written, not even
// the temporary file. `written` then says that the text would take the game file's place.
or_failure<rewrite_result> preview(const game_setup &setup, const file_turn &turn,
                                   game_source &source, pass_chain &chain, text_check &check);

// The new text that the chain of passes would make of the game's text, read from its
// start, handed to `check` and nothing written: whether `check` accepts it.
or_failure<bool> switch_trial(const program_settings &settings, pass_chain &chain,
                              const game_text &text, text_check &check);

#endif

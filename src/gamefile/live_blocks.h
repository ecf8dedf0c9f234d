// What the game reads of the game's file: which blocks stand where its XML parser reads markup, and
// so which choice of each group is in force.
#ifndef SETUP_LIVE_BLOCKS_H
#define SETUP_LIVE_BLOCKS_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "block_lines.h"
#include "failure.h"
#include "game_setup.h"
#include "xml_scan.h"

// What a scan meets, line by line. A block runs from its opening line to the next "#end"
// line; the block is live when the line after its opening line starts where an XML parser
// reads markup: outside every comment, CDATA section, processing instruction and document
// type declaration opened before it. A marker that the parser reads as text (in a tag's
// attribute value, a CDATA section, a processing instruction or the document type
// declaration) makes no marker line. Lines are counted from 1. Without `inside`, the scan takes
// apart only the lines that hold a "#".
struct block_listener {
    std::function<void(long line, const line_parts &opening, bool live)> opened;
    // An opening line, outside any other block, whose marker stands inside a comment opened
    // on an earlier line: the block lies in that larger comment, and no form of its own
    // marker lines makes it live. (A marker in a CDATA section, a processing instruction or
    // the document type declaration is text, and its line no marker line.)
    std::function<void(long line, xml_place place)> enclosed;
    // A line within a block that is neither an opening nor an end line.
    std::function<void(long line, std::string_view text)> inside;
    // An "#end" line; `closes` is false when no block opened since the last one.
    std::function<void(long line, bool closes)> ended;
    // Each opening line that no "#end" line follows, once the file has ended.
    std::function<void(long line)> unclosed;
    // A comment (CDATA section, processing instruction, document type declaration) that
    // the file ends in, with the line where it opened.
    std::function<void(long line, xml_place place)> left_open;
};

// A scan fed its text in pieces, as a rewrite writes it.
struct block_scan {
    const block_listener &listener;
    std::string cut;
    long line = 0;
    xml_scanner xml;
    bool first_line = true; // a byte order mark before it is no part of its words
    std::vector<long> open; // opening lines since the last "#end"
    std::string held;       // the unfinished last line
    explicit block_scan(const block_listener &calls) : listener(calls) {}
};

void feed_blocks(block_scan &scan, const char *data, size_t size);
// The end of the text: its last line, also without a line end, and the unclosed blocks.
void finish_blocks(block_scan &scan);

// Scans the file open on `fd` from its current offset to its end; false when it cannot
// be read.
bool scan_blocks(int fd, const block_listener &listener);

// How the blocks that name one choice stand.
struct choice_blocks {
    bool any = false;      // the choice has blocks
    bool any_live = false; // at least one of them is live
    bool all_live = true;  // none of them is commented
    void count(bool live) {
        any = true;
        any_live |= live;
        all_live &= live;
    }
};

using block_states = std::unordered_map<std::string, choice_blocks>;

// How the blocks of every choice name stand in the file open on `fd`; none when it cannot
// be read.
std::optional<block_states> read_block_states(int fd);

// The group's current choice among `choices`: the one whose blocks are all live, when
// exactly one is; else `set`, the choice that the group's set line names, when it is one
// of them and it has no blocks or at least one of them is live; else none.
std::optional<std::string> current_choice(const std::vector<std::string> &choices,
                                          const block_states &states,
                                          const std::optional<std::string> &set);

// How the blocks that name choices of one group stand.
struct group_blocks {
    std::vector<std::string> choices; // the group's choices, in list order
    block_states states;              // for each of them
    bool any_live = false;            // some block of the group is live
    // For each choice: whether every live block of the group names it, and whether some
    // commented block names it.
    std::vector<bool> in_every_live;
    std::vector<bool> in_a_commented;
};

// Whether every block that names a choice of the group is live exactly when it names
// `choice` (when there is none, whether every such block is commented).
bool consistent_with(const group_blocks &blocks, const std::optional<std::string> &choice);

// A group that the game reads in a broken state: several of its choices live, or none
// while its set line names a choice whose blocks are all commented.
struct broken_group {
    std::string group;
    std::vector<std::string> live;  // its live choices, in list order
    std::optional<std::string> set; // the choice that its set line names
};

// Sets each group of `cat`'s current choice, as the game reads the open game file `fd`, from
// its start: the one choice whose blocks are all live, when exactly one is; else the choice
// that the group's set line names, when it is one of the group's and it has no blocks or at
// least one of them is live; else none. Returns the groups in a broken state. Fails when the
// file cannot be read.
or_failure<std::vector<broken_group>> read_current_choices_from(const program_settings &settings,
                                                                catalogue &cat, int fd);

// Reads the header into a new catalogue, as read_game_header does, and sets each group's current
// choice, as read_current_choices_from does, from one opening and decoding of the game file.
// Returns the groups in a broken state; fails as read_game_header does.
or_failure<std::vector<broken_group>> read_game_header_with_choices(game_setup &setup);

// What a broken group means for the game, and what mends it, as one message line.
std::string broken_group_text(const broken_group &broken);

#endif

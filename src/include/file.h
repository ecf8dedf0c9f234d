// The game's files: the readers of the configurator's settings and of the game file's
// header, the check of the game file's faults, the switcher that rewrites it, and the
// pick. What the game reads of it (each group's current choice) is live_blocks.h's.
#ifndef SETUP_FILE_H
#define SETUP_FILE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True when the game's configuration file was found only in the installation directory.
extern bool origconfig;

// Fills CONFIG from "setup.config"; ends the process when it cannot.
void LoadMainConfig();

// Reads the header of the game's configuration file into the catalogue.
void LoadConfig();

// The path that passes and picks write the game's file back to: where it was found.
std::string GameFilePath();

// Reads the header of the open game file `fd`, from its start, into the catalogue, as
// LoadConfig does; false, with nothing read, when it cannot be read.
bool ReloadConfigFrom(int fd);

// Prints each fault of the game file for its author, one line each as "FILE:LINE: message",
// in file order, on standard output; returns how many it printed. Writes nothing.
int CheckGameFile();

// Releases CONFIG's strings and zeroes it, so that another settings file can be loaded.
void ClearMainConfig();

// One pass of the switcher: the form it writes, the choice and group it rewrites, and
// whether it is inside a block that it rewrites.
struct switch_pass {
    int setting; // 1: commented form, 2: live form
    const char *name;
    const char *group;
    int commenting;
    // A repair instead: the blocks that name `name` go live, those that name one of these
    // other choices of the group go commented, and the set line names `name`.
    const std::vector<std::string_view> *repairs = nullptr;
    // Set lines keep the comment markers they stand between, where the bare form would
    // open or close no comment that the file needs.
    bool keep_set_markers = false;
};

// Appends the rewritten form of one line, given without its line end, and "\n" to `out`.
void SwitchLine(switch_pass &pass, std::string_view line, std::string &out);

// One pass over the game's configuration file through the temporary file, which keeps
// the new text. The game's file holds its whole old or its whole new text at every
// instant, unless its directory refuses new files and it has to be rewritten in place;
// when it cannot be written the pass reports that and returns. Failures with the
// temporary file end the process.
void Modconfig(int setting, char *name, char *group);
void EnableSetting(char *name, char *group);
void DisableSetting(char *name, char *group);

// What a pick did to the game's file.
enum class pick_result {
    unchanged,     // the file named the choice already; nothing was written
    switched,      // the file holds the new choice
    write_failed,  // the write-back failed and was reported; the file keeps its old text
    kept_changing, // another program kept changing the file; it was said and left alone
    refused,       // the new text would not leave the choice the group's one live choice;
                   // reported, and the file keeps its old text
};

struct pick_outcome {
    pick_result result;
    // The group's setting as the file's header gives it afterwards; none without a set line.
    std::optional<std::string> setting;
    // What a pick that went through said about lines that it could not switch; already
    // reported, and kept for a window that clears its old messages after a pick.
    std::string notice = {};
};

// The pick that the window and the command line make: the group's current choice, as the
// file's header names it when the pick runs, is switched off and `choice` on, and the
// group's set line names `choice`. Without a current choice of the group only `choice`
// is switched on. When another program changes the file while the pick reads it, the pick
// starts again from what that program left, a bounded number of times. The new text is
// judged by the game's XML parser as it is written: one that would make a well-formed file
// malformed is tried again with set lines keeping their comment markers, and refused,
// with nothing written, when no try is well-formed.
pick_outcome PickChoice(const char *group, const char *choice);

// Why a pick would be refused: the line to look at, and what the pick would meet there.
struct pick_refusal {
    long line;
    std::string message;
};

// Whether a pick of `choice` in `group` would be refused on the file open on `fd`, tried
// as PickChoice tries it, with nothing written; none when it would go through.
std::optional<pick_refusal> TryPick(const char *group, const char *choice, int fd);

// One pick of a run of picks.
struct pick_request {
    std::string group;
    std::string choice;
};

// How a run of picks goes about its change.
struct pick_plan {
    bool write = true;       // false: a preview, which writes nothing, not even the temporary file
    bool keep_texts = false; // keep the file's old and new texts, for a diff
};

struct picks_outcome {
    // For a preview, `switched` says that the file would change.
    pick_result result;
    // Each request's group's setting afterwards, in the order of the requests; for a
    // preview, as the file holds it now.
    std::vector<std::optional<std::string>> settings;
    // The file's text before and after, when kept and the file changes.
    std::string old_text;
    std::string new_text;
    // What the run said about lines that it could not switch, as pick_outcome's notice.
    std::string notice;
};

// Every pick of a run as one change: the file is read once, under one turn, and replaced
// once, with each request's group switched as PickChoice would switch it; a group named
// more than once ends with its last request. When any group's new text would not leave
// its choice the group's one live choice, nothing is written. The promises of one pick
// hold for the whole run: another program's change starts it again from what it left.
picks_outcome PickChoices(const std::vector<pick_request> &requests, const pick_plan &plan = {});

#endif

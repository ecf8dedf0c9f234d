// End-to-end: the command line of the real executable, with no display, on a copy of the
// example installation and on generated game files.
#include <algorithm>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "descriptors.h"
#include "game_setup.h"
#include "header_reader.h"
#include "large_game_file.h"
#include "live_blocks.h"
#include "pick.h"
#include "run_program.h"
#include "settings.h"
#include "single_group_reads.h"
#include "test_support.h"

namespace {

using Args = std::vector<std::string>;

// The help text as the README shows it: the lines after "$ build-release/setup --help" in its
// transcript, without their indent.
std::string HelpInReadme() {
    std::string readme = read_file(README), help;
    size_t at = readme.find("    $ build-release/setup --help\n");
    if (at == std::string::npos) return "(no help in the README)";
    at = readme.find('\n', at) + 1;
    while (readme.compare(at, 4, "    ") == 0 && readme.compare(at, 6, "    $ ") != 0) {
        size_t end = readme.find('\n', at) + 1;
        help += readme.substr(at + 4, end - at - 4);
        at = end;
    }
    return help;
}

std::string UsageLine() {
    std::string help = HelpInReadme();
    return help.substr(0, help.find('\n') + 1);
}

const char NO_DISPLAY_HINT[] =
    "Without a display, only the command line works: see \"setup --help\".\n";

const char EXAMPLE_LIST[] = "Resolution\tr800\tr640 r800 r1024\n"
                            "Detail\tmedium\tlow medium high\n"
                            "Textures\tcompressed\tcompressed full\n"
                            "Sound\tstereo\toff stereo surround\n"
                            "Controls\tkeyboard\tkeyboard gamepad\n";

// A header splits names at spaces only: its names may hold what a profile line would take
// for a comment, a split, a line's end or trimmed blanks.
const char HOSTILE_NAMES[] = "<!--\n"
                             "#groups #Player1 Mode=Fast Tab\tbed Gr\xe9 back\\slash\n"
                             "#cat #Player1 a1 b1\n"
                             "#cat Mode=Fast on off=1\n"
                             "#cat Tab\tbed x\ty z\n"
                             "#cat Gr\xe9 \xe0 b\n"
                             "#cat back\\slash c\\d e\n"
                             "#set #Player1 a1\n"
                             "#set Mode=Fast on\n"
                             "#set Tab\tbed x\ty\n"
                             "#set Gr\xe9 \xe0\n"
                             "#set back\\slash c\\d\n"
                             "#endheader -->\n<g/>\n";

// Each pair: the text before and after the change, which occurs once in the file.
std::string Switched(std::string text,
                     const std::vector<std::pair<std::string, std::string>> &changes) {
    for (const auto &[before, after] : changes) {
        size_t at = text.find(before);
        if (at == std::string::npos || text.find(before, at + 1) != std::string::npos)
            return "(not once in the file: " + before + ")";
        text.replace(at, before.size(), after);
    }
    return text;
}

void BindSocket(const std::string &path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << path;
    close(fd);
}

struct FileStamp {
    ino_t inode;
    timespec modified;
};

FileStamp StampOf(const std::string &path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return {st.st_ino, st.st_mtim};
}

// An installation whose working directory holds a copy of the example's settings and game
// file.
class CommandLineTest : public InstalledProgramTest {
  protected:
    void SetUp() override {
        Install(SETUP_BINARY, read_file(EXAMPLES "/setup.config"));
        write_file(game, original);
    }
    ProgramResult Run(const Args &args, bool unprivileged = false,
                      const std::string &stdin_path = "") {
        return run_program(program, program, root.path(), args, unprivileged, "", stdin_path);
    }

    const std::string original = read_file(EXAMPLES "/quorvane.xml");
};

TEST_F(CommandLineTest, HelpAndVersionReadNothing) {
    unlink((work + "/setup.config").c_str());
    const std::string help = HelpInReadme();
    ASSERT_THAT(help, ::testing::StartsWith("Usage: setup "));
    const struct {
        Args args;
        std::string out;
    } cases[] = {
        {{"--help"}, help},
        {{"-h"}, help},
        {{"--list", "--help"}, help},
        {{"--version"}, "setup 0.4.0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        ProgramResult result = Run(c.args);
        EXPECT_EQ(result.stdout_text, c.out);
        EXPECT_EQ(result.stderr_text, "");
        EXPECT_EQ(result.status, 0);
    }
}

TEST_F(CommandLineTest, UsageFaultsEndWithTheUsageLineBeforeAnythingIsRead) {
    unlink((work + "/setup.config").c_str());
    const struct {
        Args args;
        std::string fault;
    } cases[] = {
        {{"--list", "--lst"}, "Unknown option --lst"},
        {{"--get"}, "Missing argument for --get"},
        {{"--set"}, "Missing argument for --set"},
        {{"--set", "Sound"}, "--set takes GROUP=CHOICE, not Sound"},
        {{"--list", "Sound"}, "Unexpected argument Sound"},
        // The toolkit's options mean nothing without a window.
        {{"--list", "--display=:0"}, "Unknown option --display=:0"},
        {{"--import"}, "Missing argument for --import"},
        // What says how a change is made needs a change.
        {{"--dry-run"}, "--dry-run needs --set, --import or --reset"},
        {{"--list", "--diff"}, "--diff needs --set, --import or --reset"},
        {{"--unchanged-status", "--export"}, "--unchanged-status needs --set, --import or --reset"},
        {{"--list", "--backup"}, "--backup needs --set, --import or --reset"},
        {{"--set", "Sound=off", "--backup="},
         "--backup takes a suffix that is not empty and holds no /, not \"\""},
        {{"--set", "Sound=off", "--backup=/x"},
         "--backup takes a suffix that is not empty and holds no /, not \"/x\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        ProgramResult result = Run(c.args);
        EXPECT_EQ(result.stderr_text, c.fault + "\n" + UsageLine());
        EXPECT_EQ(result.stdout_text, "");
        EXPECT_EQ(result.status, 2);
    }
}

// Without an option of the program's own, an option that the toolkit does not take either
// is a fault too: it ends the program before anything is read, as it would with --list.
TEST_F(CommandLineTest, UnknownOptionOnItsOwnEndsWithAPointerToHelp) {
    unlink((work + "/setup.config").c_str());
    const struct {
        Args args;
        std::string option;
    } cases[] = {
        {{"--lst"}, "--lst"},
        {{"-x"}, "-x"},
        {{"Sound", "--lst", "-x"}, "--lst"},
        // The toolkit takes its own, and leaves the rest.
        {{"--display", "nowhere:7", "--class=Game", "--lst"}, "--lst"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        ProgramResult result = Run(c.args);
        EXPECT_EQ(result.stderr_text, "Unknown option " + c.option + "\n" + UsageLine() +
                                          "Run \"setup --help\" for what each option does.\n");
        EXPECT_EQ(result.stdout_text, "");
        EXPECT_EQ(result.status, 2);
    }
}

// Without an option of the program's own, every other argument is the toolkit's, as it
// always was: it takes its own options and passes over the rest.
TEST_F(CommandLineTest, WithoutOptionsOfItsOwnTheToolkitGetsTheArguments) {
    const struct {
        Args args;
        std::string display;
    } cases[] = {
        {{"--display=nowhere:7"}, "nowhere:7"},
        {{"--display", "nowhere:7"}, "nowhere:7"},
        {{"--class", "Game", "--name=game", "--gtk-module", "absent", "Sound"}, ""},
        // After "--" nothing is an option.
        {{"--", "-x"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        ProgramResult result = Run(c.args);
        EXPECT_THAT(result.stderr_text, ::testing::EndsWith("cannot open display: " + c.display +
                                                            "\n" + NO_DISPLAY_HINT));
        EXPECT_EQ(result.status, 1);
    }
}

TEST_F(CommandLineTest, ListAndGetShowTheExampleAsItsWindowDoes) {
    ProgramResult result = Run({"--list"});
    EXPECT_EQ(result.stdout_text, EXAMPLE_LIST);
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);

    result = Run({"--get", "Sound", "--get=Resolution"});
    EXPECT_EQ(result.stdout_text, "stereo\nr800\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(game), original);
}

TEST_F(CommandLineTest, OutputThatCannotBeWrittenIsAFailure) {
    for (const Args &args : {Args{"--list"}, Args{"--version"}}) {
        ProgramResult result = run_program(program, program, root.path(), args, false, "/dev/full");
        EXPECT_EQ(result.stderr_text, "Unable to write to standard output\n");
        EXPECT_EQ(result.status, 1);
    }
}

TEST_F(CommandLineTest, ListKeepsTheWindowsGroupsChoicesAndOrder) {
    // Choices spread over several lines and shared between groups, a group declared twice,
    // a group without choices or without a setting, a setting that names no choice, and
    // choices of a group that no "#groups" line declares.
    write_file(game, "#groups B A Empty\n"
                     "#cat A x y\n"
                     "#cat Hidden h\n"
                     "#cat B y\n"
                     "#groups A\n"
                     "#cat A z=1\n"
                     "#set A z=1\n"
                     "#set Empty none\n"
                     "#set Hidden h\n"
                     "#endheader\n");
    ProgramResult result = Run({"--list", "--get", "B", "--get", "A"});
    // A setting that names no choice of its group is no current choice, and both cells of
    // the group declared twice show its current choice.
    EXPECT_EQ(result.stdout_text, "B\t\ty\n"
                                  "A\tz=1\tx y z=1\n"
                                  "Empty\t\t\n"
                                  "A\tz=1\tx y z=1\n"
                                  "\n"
                                  "z=1\n");
    EXPECT_EQ(result.status, 0);
}

// A tab, line feed or backslash in a name would cut a row where it does not end or make it
// read as another: the list escapes them, while --get gives the bytes as they are.
TEST_F(CommandLineTest, ListEscapesWhatWouldCutItsRows) {
    write_file(game, HOSTILE_NAMES);
    ProgramResult result = Run({"--list", "--get", "Tab\tbed", "--get", "back\\slash"});
    EXPECT_EQ(result.stdout_text, "#Player1\ta1\ta1 b1\n"
                                  "Mode=Fast\ton\ton off=1\n"
                                  "Tab\\tbed\tx\\ty\tx\\ty z\n"
                                  "Gr\xe9\t\xe0\t\xe0 b\n"
                                  "back\\\\slash\tc\\\\d\tc\\\\d e\n"
                                  "x\ty\n"
                                  "c\\d\n");
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);
}

// Names come from the game's file as bytes in whatever encoding its author used.
TEST_F(CommandLineTest, NamesAreTakenAsBytes) {
    write_file(game, "#groups Gr\xe9\n#cat Gr\xe9 \xe0 b\n#set Gr\xe9 b\n#endheader\n");
    ProgramResult result = Run({"--set", "Gr\xe9=\xe0", "--get", "Gr\xe9"});
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.stdout_text, "\xe0\n");
    EXPECT_EQ(result.status, 0);
}

TEST_F(CommandLineTest, SetLeavesTheBytesOfTheWindowsPick) {
    // The same change as the window tests' pick of "surround": a block shared with the new
    // choice stays live.
    std::string expected =
        Switched(original, {{"#set Sound stereo", "#set Sound surround"},
                            {"<!-- #stereo -->\n    <channels>2</channels>\n<!-- #end -->",
                             "<!-- #stereo\n    <channels>2</channels>\n#end -->"},
                            {"<!-- #surround\n    <channels>6</channels>\n#end -->",
                             "<!-- #surround -->\n    <channels>6</channels>\n<!-- #end -->"}});
    ProgramResult result = Run({"--set", "Sound=surround"});
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.stdout_text, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(game), expected);

    // The current choice again: nothing is written.
    FileStamp before = StampOf(game);
    EXPECT_EQ(Run({"--set", "Sound=surround"}).status, 0);
    FileStamp after = StampOf(game);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

// A pick rewrites only the lines that the header reads as its group's set line: a tab
// after a name is a part of it, so these name no group of the file, and a group without a
// set line is given none.
TEST_F(CommandLineTest, SetLinesAreTheOnesThatTheHeaderReads) {
    const std::string before = "<!--\n#groups net\n#cat net on off\n#set net\t\n#set net\tx\n"
                               "#endheader -->\n<g>\n<!-- #on -->\n<x/>\n<!-- #end -->\n"
                               "<!-- #off\n<y/>\n#end -->\n</g>\n";
    write_file(game, before);
    const std::string check = "quorvane.xml:2: group net has no #set line\n";
    EXPECT_EQ(Run({"--check"}).stdout_text, check);

    ProgramResult result = Run({"--set", "net=off", "--get", "net"});
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.stdout_text, "off\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(
        read_file(game),
        Switched(before, {{"<!-- #on -->\n<x/>\n<!-- #end -->", "<!-- #on\n<x/>\n#end -->"},
                          {"<!-- #off\n<y/>\n#end -->", "<!-- #off -->\n<y/>\n<!-- #end -->"}}));
    EXPECT_EQ(Run({"--check"}).stdout_text, check);
}

// An empty choice (two spaces in a #cat line) is written so that the header reads it back
// from the group's set line.
TEST_F(CommandLineTest, AnEmptyChoiceIsReadBackFromItsSetLine) {
    const std::string before = "<!--\n#groups g\n#cat g  on\n#set g on\n#endheader -->\n<g/>\n";
    const std::string after = Switched(before, {{"#set g on\n", "#set g \n"}});
    write_file(game, before);
    ProgramResult result = Run({"--set", "g=", "--get", "g"});
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.stdout_text, "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(game), after);
    ProgramResult check = Run({"--check"});
    EXPECT_EQ(check.stdout_text, "");
    EXPECT_EQ(check.status, 0);

    // Picked again, the line stays as it is.
    EXPECT_EQ(Run({"--set", "g="}).status, 0);
    EXPECT_EQ(read_file(game), after);
}

// The run's picks are one change, made where the first --set stands: every answer after it
// shows the file as the whole change leaves it, and a group set twice ends with its last.
TEST_F(CommandLineTest, SetsApplyInOrderAndPickingBackRestoresEveryByte) {
    ProgramResult result =
        Run({"--get", "Resolution", "--set", "Detail=high", "--set", "Resolution=r640", "--get",
             "Resolution", "--set", "Resolution=r1024", "--get", "Resolution", "--list"});
    EXPECT_EQ(result.stdout_text, "r800\nr1024\nr1024\n"
                                  "Resolution\tr1024\tr640 r800 r1024\n"
                                  "Detail\thigh\tlow medium high\n"
                                  "Textures\tcompressed\tcompressed full\n"
                                  "Sound\tstereo\toff stereo surround\n"
                                  "Controls\tkeyboard\tkeyboard gamepad\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(read_file(game), original);

    result = Run({"--set", "Resolution=r800", "--set", "Detail=medium"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(game), original);
}

TEST_F(CommandLineTest, UnknownGroupOrChoiceLeavesTheFileUntouched) {
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"--set", "Sound=surround", "--set", "Volume=loud"}, "Unknown group Volume\n"},
        {{"--set", "Sound=loud"},
         "Unknown choice loud in group Sound; its choices: off stereo "
         "surround\n"},
        // Another group's choice is no choice of this one.
        {{"--set", "Sound=r640"},
         "Unknown choice r640 in group Sound; its choices: off stereo "
         "surround\n"},
        {{"--list", "--get", "sound"}, "Unknown group sound\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        ProgramResult result = Run(c.args);
        EXPECT_EQ(result.stderr_text, c.message);
        EXPECT_EQ(result.stdout_text, "");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(read_file(game), original);
    }
}

TEST_F(CommandLineTest, SettingsMessagesComeFirstAndFatalErrorsEndAsEverywhere) {
    write_file(work + "/setup.config", "config_file quorvane.xml\ncolour blue\n");
    ProgramResult result = Run({"--set", "Volume=loud"});
    EXPECT_EQ(result.stderr_text, "Unknown line in config file: colour blue\n"
                                  "Unable to find name of program. Using default (Application)\n"
                                  "Unable to find name of temporary file. Using default "
                                  "(config.temp)\n"
                                  "Unable to find number of columns. Using default (3)\n"
                                  "Unknown group Volume\n");
    EXPECT_EQ(result.status, 2);

    unlink(game.c_str());
    result = Run({"--list"});
    EXPECT_THAT(result.stderr_text,
                ::testing::EndsWith("(3)\nUnable to read from quorvane.xml\n" + game +
                                    ": No such file or directory\n" + install +
                                    "/quorvane.xml: No such file or directory\n"));
    EXPECT_EQ(result.stdout_text, "");
    EXPECT_EQ(result.status, 255);
}

// The user who mends the cause, as the message says why, can pick again at once.
TEST_F(CommandLineTest, FailedWriteBackEndsWithStatusOneAndStopsTheRest) {
    // As root, the program runs as "nobody", for whom the file's mode holds.
    if (geteuid() == 0) {
        for (const std::string &path : {work, game})
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
    }
    chmod(game.c_str(), 0444);
    ProgramResult result = Run({"--set", "Sound=off", "--get", "Sound"}, true);
    EXPECT_EQ(result.stderr_text,
              "Unable to write  to quorvane.xml\n" + game + ": Permission denied\n");
    EXPECT_EQ(result.stdout_text, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(game), original);

    chmod(game.c_str(), 0644);
    result = Run({"--set", "Sound=off", "--get", "Sound"}, true);
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.stdout_text, "off\n");
    EXPECT_EQ(result.status, 0);
}

// ---- generated game files ----------------------------------------------------------

// A game file of a few groups whose choice names repeat across groups, with settings that
// name a choice, another group's choice, "none" or nothing, and blocks live and commented.
struct GeneratedGame {
    std::string text;
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
};

GeneratedGame Generate(std::mt19937 &random) {
    const char *names[] = {"a", "b", "c", "a=b", "x"};
    auto pick = [&](int n) { return static_cast<int>(random() % n); };
    GeneratedGame game;
    int group_count = 1 + pick(3);
    std::string text = pick(2) ? "<!--\n" : "";
    text += "#groups";
    for (int g = 0; g < group_count; ++g) text += " G" + std::to_string(g);
    text += "\n";
    std::vector<std::string> all;
    for (int g = 0; g < group_count; ++g) {
        std::vector<std::string> choices;
        for (int c = 0, n = 1 + pick(3); c < n; ++c) choices.push_back(names[pick(5)]);
        std::string line = "#cat G" + std::to_string(g);
        for (const std::string &choice : choices) line += " " + choice;
        text += line + "\n";
        game.groups.push_back({"G" + std::to_string(g), choices});
        all.insert(all.end(), choices.begin(), choices.end());
    }
    for (int g = 0; g < group_count; ++g) {
        const auto &choices = game.groups[g].second;
        switch (pick(4)) {
        case 0:
            text += "#set G" + std::to_string(g) + " " + choices[pick(choices.size())] + "\n";
            break;
        case 1:
            text += "#set G" + std::to_string(g) + " " + all[pick(all.size())] + "\n";
            break;
        case 2:
            text += "#set G" + std::to_string(g) + " none\n";
            break;
        default:
            break;
        }
    }
    text += text[0] == '<' ? "#endheader -->\n" : "#endheader\n";
    for (int b = 0, n = pick(8); b < n; ++b) {
        std::string opening = "#" + all[pick(all.size())];
        if (pick(2)) opening += " " + all[pick(all.size())];
        bool live = pick(2);
        const char *end = pick(4) ? "\n" : "  \r\n";
        text += (live ? "<!-- " + opening + " -->" : "<!-- " + opening) + end;
        text += "  <line n=\"" + std::to_string(b) + "\" />" + end;
        text += live ? "<!-- #end -->\n" : "#end -->\n";
        if (pick(3) == 0) text += "plain\n";
    }
    game.text = text;
    return game;
}

// The picks in process, as one change; the exit status the program should end with.
int PickInProcess(const std::string &dir,
                  const std::vector<std::pair<std::string, std::string>> &sets) {
    game_setup setup;
    setup.settings.config_file = dir + "/quorvane.xml";
    setup.settings.temp_file = dir + "/quorvane.xml.temp";
    Unfailed(read_game_header(setup));
    std::vector<pick_request> requests;
    for (const auto &[group, choice] : sets) requests.push_back({group, choice});
    pick_result result = Unfailed(pick_choices(setup, requests)).result;
    return result == pick_result::write_failed || result == pick_result::refused ? 1 : 0;
}

// The group's choices and blocks are read from the file itself.
bool LeavesOneLiveChoice(const std::string &path, const std::pair<std::string, std::string> &set) {
    unique_fd fd(open(path.c_str(), O_RDONLY));
    std::optional<group_blocks> blocks = read_group_blocks(set.first.c_str(), fd.fd);
    return blocks && consistent_with(*blocks, set.second);
}

TEST_F(CommandLineTest, GeneratedFilesSwitchAsThePickInProcess) {
    std::mt19937 random(11);
    TempDir copy;
    // The generator must reach both: files that a --set changes, and refused names.
    int changed = 0, refused = 0;
    for (int round = 0; round < 60; ++round) {
        GeneratedGame generated = Generate(random);
        std::vector<std::pair<std::string, std::string>> sets;
        Args args;
        bool offered = true;
        for (int s = 0, n = 1 + random() % 4; s < n; ++s) {
            const auto &[group, choices] = generated.groups[random() % generated.groups.size()];
            std::string choice = choices[random() % choices.size()];
            // Now and then a name that the group does not offer.
            if (random() % 10 == 0) choice += "?";
            offered &= choice.back() != '?';
            sets.push_back({group, choice});
            args.insert(args.end(), {"--set", group + "=" + choice});
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", file:\n" + generated.text);
        write_file(game, generated.text);
        write_file(copy / "quorvane.xml", generated.text);
        int status = offered ? PickInProcess(copy.path(), sets) : 2;

        ProgramResult result = Run(args);
        ASSERT_EQ(result.status, status) << result.stderr_text;
        ASSERT_EQ(read_file(game), read_file(copy / "quorvane.xml"));
        // Every pick leaves its choice the one live choice of its group; a group set twice
        // ends with its last.
        if (status == 0) {
            for (const auto &set : sets) {
                auto last = std::find_if(sets.rbegin(), sets.rend(), [&](const auto &later) {
                    return later.first == set.first;
                });
                if (last->second == set.second) {
                    EXPECT_TRUE(LeavesOneLiveChoice(game, set)) << set.first << "=" << set.second;
                }
            }
        }
        changed += read_file(game) != generated.text;
        refused += status == 2;
    }
    EXPECT_GT(changed, 0);
    EXPECT_GT(refused, 0);
}

// The choices of each group that the game reads in the game file `path`: those all of whose
// blocks are live, as "Group: a b", one group a line.
std::string LiveChoices(const std::string &path) {
    game_setup setup;
    setup.settings.config_file = path;
    Unfailed(read_game_header(setup));
    std::string text;
    for (const group &G : setup.choices.groups) {
        unique_fd fd(open(path.c_str(), O_RDONLY));
        std::optional<group_blocks> blocks = read_group_blocks(G.name.c_str(), fd.fd);
        text += G.name + ":";
        for (std::string_view choice : blocks->choices)
            if (blocks->states.count(std::string(choice)) &&
                blocks->states.at(std::string(choice)).all_live)
                text += " " + std::string(choice);
        text += "\n";
    }
    return text;
}

// Picks on game files whose set lines do not say what the game reads: each pick leaves the
// picked choice the one live choice of its group, and --get and --list show it.
TEST_F(CommandLineTest, PicksRepairWhatTheSetLineCannotTell) {
    const std::string header = "#groups Shadows Sound\n#cat Shadows off soft hard\n"
                               "#cat Sound mono stereo\n";
    auto live = [](const std::string &c, const std::string &text) {
        return "<!-- #" + c + " -->\n" + text + "\n<!-- #end -->\n";
    };
    auto off = [](const std::string &c, const std::string &text) {
        return "<!-- #" + c + "\n" + text + "\n#end -->\n";
    };
    const std::string sound =
        "#set Sound mono\n#endheader\n" + live("mono", "m") + off("stereo", "s");
    // Puts "#set Shadows soft" where the header reader takes it as a line of its own and the
    // switcher sees only the middle of a long line.
    const std::string hidden = "#desc off " + std::string(1013, 'n') + "#set Shadows soft\n";
    const struct {
        const char *what;
        std::string before;
        std::vector<std::string> picks; // of Shadows, in turn
        std::string after;
        std::string live; // as LiveChoices gives it
    } cases[] = {
        {"no set line: the file gets none, and the live choice is shown",
         header + sound + live("off", "o") + off("soft", "s") + off("hard", "h"),
         {"soft", "hard"},
         header + sound + off("off", "o") + off("soft", "s") + live("hard", "h"),
         "Shadows: hard\nSound: mono\n"},
        {"a set line naming no choice of the group",
         header + "#set Shadows ultra\n" + sound + live("off", "o") + off("soft", "s"),
         {"soft"},
         header + "#set Shadows soft\n" + sound + off("off", "o") + live("soft", "s"),
         "Shadows: soft\nSound: mono\n"},
        {"two live choices",
         header + "#set Shadows off\n" + sound + live("off", "o") + live("soft", "s") +
             off("hard", "h"),
         {"hard"},
         header + "#set Shadows hard\n" + sound + off("off", "o") + off("soft", "s") +
             live("hard", "h"),
         "Shadows: hard\nSound: mono\n"},
        {"no live choice",
         header + "#set Shadows soft\n" + sound + off("off", "o") + off("soft", "s"),
         {"soft"},
         header + "#set Shadows soft\n" + sound + off("off", "o") + live("soft", "s"),
         "Shadows: soft\nSound: mono\n"},
        {"a set line hidden in a long header line",
         header + "#set Shadows off\n" + hidden + sound + live("off", "o") + off("hard", "h"),
         {"hard", "soft"},
         header + "#set Shadows soft\n" + hidden + sound + off("off", "o") + off("hard", "h"),
         "Shadows:\nSound: mono\n"},
        {"a block shared by two choices of the group",
         header + "#set Shadows off\n" + sound + live("off", "o") + off("soft hard", "sh") +
             off("hard", "h"),
         {"hard", "soft"},
         header + "#set Shadows soft\n" + sound + off("off", "o") + live("soft hard", "sh") +
             off("hard", "h"),
         "Shadows: soft\nSound: mono\n"},
        {"a block shared with another group's choice",
         header + "#set Shadows off\n" + sound + live("off", "o") + off("hard stereo", "hs"),
         {"hard"},
         header + "#set Shadows hard\n" + sound + off("off", "o") + live("hard stereo", "hs"),
         // Stereo's own block stays commented: its shared block alone does not make it live.
         "Shadows: hard\nSound: mono\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(game, c.before);
        for (const std::string &pick : c.picks) {
            ProgramResult set = Run({"--set", "Shadows=" + pick, "--get", "Shadows"});
            EXPECT_EQ(set.status, 0) << set.stderr_text;
            // Also soft in the hidden case: a choice without blocks, which the set line that
            // the header reader sees names.
            EXPECT_EQ(set.stdout_text, pick + "\n");
        }
        EXPECT_EQ(read_file(game), c.after);
        EXPECT_EQ(LiveChoices(game), c.live);
        ProgramResult list = Run({"--list"});
        EXPECT_EQ(list.stdout_text.substr(0, list.stdout_text.find('\n')),
                  "Shadows\t" + c.picks.back() + "\toff soft hard");
    }
}

TEST_F(CommandLineTest, CheckNamesEveryFaultWithItsLineAndWritesNothing) {
    ProgramResult clean = Run({"--check"});
    EXPECT_EQ(clean.stdout_text, "");
    EXPECT_EQ(clean.stderr_text, "");
    EXPECT_EQ(clean.status, 0);

    const std::string faulty = read_file(FIXTURES "/check_faults.xml");
    write_file(game, faulty);
    ProgramResult result = Run({"--check"});
    // The file as the settings name it, found in the working directory.
    const std::string at = "quorvane.xml:";
    EXPECT_EQ(
        result.stdout_text,
        at + "2: group Empty has no choices\n" + at + "2: group Empty has no #set line\n" + at +
            "3: group Nosetline has no #set line\n" + at +
            "5: choice off belongs to Shadows and Sound: the blocks name only the choice, "
            "so a pick in one of these groups switches it in the others\n" +
            at + "10: the #set line of group Sound names quiet, which is not one of its choices\n" +
            at + "12: group Quiet has no live choice, though its #set line names x\n" + at +
            "13: header line longer than 1,023 bytes: its pieces are read as lines of "
            "their own, which can hide or make directives\n" +
            at + "18: group Shadows has 2 live choices, off and soft: the game reads them all\n" +
            at +
            "19: the game's XML parser stops here, reading nothing of the file: Extra "
            "content at the end of the document\n" +
            at +
            "22: \"--\" in a block: once the block is commented out, the file is no "
            "longer valid XML\n" +
            at + "33: block names ultra, which no group declares\n" + at +
            "36: #end outside any block\n" + at +
            "40: block not closed by #end before the end of the file\n" + at +
            "40: this comment is never closed, so the game's XML parser reads nothing of "
            "the file\n");
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(game), faulty);
}

// A game file that is no regular file is refused before anything is read from it: a FIFO
// would wait for a writer forever, and a directory read as empty named no groups.
TEST_F(CommandLineTest, GameFileThatIsNoRegularFileIsRefused) {
    for (const char *kind : {"directory", "FIFO", "socket", "device"}) {
        unlink(game.c_str());
        rmdir(game.c_str());
        std::string what = kind;
        if (what == "directory") mkdir(game.c_str(), 0755);
        if (what == "FIFO") mkfifo(game.c_str(), 0644);
        if (what == "socket") BindSocket(game);
        if (what == "device") symlink("/dev/zero", game.c_str());
        struct stat before {};
        lstat(game.c_str(), &before);
        for (const Args &args :
             {Args{"--list"}, Args{"--get", "Sound"}, Args{"--set", "Sound=off"}}) {
            SCOPED_TRACE(what + " " + args[0]);
            ProgramResult result = Run(args);
            std::string reason = what == "directory" ? "Is a directory" : "not a regular file";
            EXPECT_EQ(result.stderr_text,
                      "Unable to read from quorvane.xml\n" + game + ": " + reason + "\n");
            EXPECT_EQ(result.stdout_text, "");
            EXPECT_EQ(result.status, 255);
            struct stat after {};
            lstat(game.c_str(), &after);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
    }
}

// The per-user directory's path with the game file's name nearly fills the system's limit:
// no path of the pick may grow beyond it, as the name of a new file beside the game file
// would.
TEST_F(CommandLineTest, PerUserDirectoryNearThePathLimitWorks) {
    std::string deep = work;
    while (deep.size() + 201 < PATH_MAX - 21) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    deep += "/" + std::string(PATH_MAX - 21 - deep.size() - 1, 'e');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    ASSERT_EQ(deep.size(), size_t(PATH_MAX - 21));
    write_file(deep + "/setup.config", read_file(EXAMPLES "/setup.config"));
    write_file(deep + "/quorvane.xml", original);
    write_file(install + "/Version.txt", deep + "\n");
    TempDir copy;
    write_file(copy / "quorvane.xml", original);
    ASSERT_EQ(PickInProcess(copy.path(), {{"Sound", "off"}, {"Detail", "high"}}), 0);

    ProgramResult result = Run({"--set", "Sound=off", "--set", "Detail=high", "--get", "Sound"});
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.stdout_text, "off\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(deep + "/quorvane.xml"), read_file(copy / "quorvane.xml"));
    std::vector<std::string> names;
    DIR *dir = opendir(deep.c_str());
    while (dirent *entry = dir ? readdir(dir) : nullptr)
        if (entry->d_name[0] != '.' || strlen(entry->d_name) > 2) names.push_back(entry->d_name);
    if (dir) closedir(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"quorvane.xml", "quorvane.xml.temp", "setup.config"}));
}

// ---- one change per run --------------------------------------------------------------

// How many times a file took the name `name` in `directory` while `run` ran: a replacement
// renames its new file over the name, or makes it under the name.
template <typename Run>
int ReplacementsDuring(const std::string &directory, const std::string &name, Run run) {
    unique_fd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    inotify_add_watch(watch.fd, directory.c_str(), IN_MOVED_TO | IN_CREATE);
    run();
    int count = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(watch.fd, buffer, sizeof buffer)) > 0;)
        for (char *at = buffer; at < buffer + n;) {
            auto *event = reinterpret_cast<inotify_event *>(at);
            if (event->len > 0 && name == event->name) ++count;
            at += sizeof(inotify_event) + event->len;
        }
    return count;
}

TEST_F(CommandLineTest, SeveralSetsReplaceTheFileOnce) {
    const Args sets[] = {
        {"--set", "Sound=surround"}, {"--set", "Detail=high"}, {"--set", "Resolution=r1024"}};
    // One run each: three replacements, whose bytes the single run must give.
    int separate = ReplacementsDuring(work, "quorvane.xml", [&] {
        for (const Args &set : sets) ASSERT_EQ(Run(set).status, 0);
    });
    EXPECT_EQ(separate, 3);
    const std::string expected = read_file(game);

    write_file(game, original);
    ProgramResult result;
    int together = ReplacementsDuring(work, "quorvane.xml", [&] {
        result =
            Run({"--set", "Sound=surround", "--set", "Detail=high", "--set", "Resolution=r1024"});
    });
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(together, 1);
    EXPECT_EQ(read_file(game), expected);
}

// A game file of two groups in which S cannot be switched to y: the opening line of y's
// block ends in a comment of its own, so that no rewrite of its markers makes it live.
const char UNSWITCHABLE[] = "#groups S T\n#cat S x y\n#cat T a b\n#set S x\n#set T a\n"
                            "#endheader\n<!-- #x -->\nx\n<!-- #end -->\n<!-- #y --> <!--\ny\n"
                            "#end -->\n<!-- #a -->\na\n<!-- #end -->\n<!-- #b\nb\n#end -->\n";

TEST_F(CommandLineTest, OneWrongNameOrRefusedPickWritesNothing) {
    const struct {
        const char *what;
        std::string text;
        Args args;
        std::string message;
        int status;
    } cases[] = {
        {"an unknown choice after a good one",
         original,
         {"--set", "Sound=surround", "--set", "Detail=ultra"},
         "Unknown choice ultra in group Detail; its choices: low medium high\n",
         2},
        {"an unknown group in a profile",
         original,
         {"--set", "Sound=surround", "--import", "profile"},
         "profile:2: Unknown group Volume\n",
         2},
        {"a pick that would be refused after one that would not",
         UNSWITCHABLE,
         {"--set", "T=b", "--set", "S=y"},
         "Unable to switch S to y: the game file's blocks would not leave it the one live "
         "choice of the group. Run setup --check to find the fault.\n",
         1},
    };
    write_file(root / "profile", "Detail=high\nVolume=loud\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(game, c.text);
        FileStamp before = StampOf(game);
        ProgramResult result = Run(c.args);
        EXPECT_EQ(result.stderr_text, c.message);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(read_file(game), c.text);
        EXPECT_EQ(StampOf(game).inode, before.inode);
    }
}

// Starts the program without waiting for it; it says nothing.
pid_t StartQuietly(const std::string &program, const std::string &cwd, const Args &args) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Killed at any moment, a run of several picks leaves the whole old text or the whole new
// one: never the first group switched without the others.
TEST_F(CommandLineTest, KillDuringARunLeavesTheOldOrTheNewText) {
    const std::string old_text = large_game_file(30000);
    const Args args = {"--set", group_name(0) + "=" + choice_name(3),
                       "--set", group_name(1500) + "=" + choice_name(15004),
                       "--set", group_name(2999) + "=" + choice_name(29999)};
    write_file(game, old_text);
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    ASSERT_EQ(Run(args).status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    const std::string new_text = read_file(game);
    ASSERT_NE(new_text, old_text);
    // Kills spread over the time that a whole run takes here, and on to three times that.
    // Where a busy machine slowed every run past its kill, the kills go on, each waiting
    // twice as long as the last, until one comes after a run's end.
    long run_us = (end.tv_sec - start.tv_sec) * 1000000 + (end.tv_nsec - start.tv_nsec) / 1000;
    const int rounds = 16;
    int old_seen = 0, new_seen = 0;
    long delay_us = 0;
    for (int round = 0; round < rounds || new_seen == 0; ++round) {
        delay_us = round < rounds ? run_us * round / 5 : 2 * delay_us;
        ASSERT_LT(delay_us, 120L * 1000000) << "no run got to its end";
        write_file(game, old_text);
        pid_t pid = StartQuietly(program, root.path(), args);
        usleep(delay_us);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string text = read_file(game);
        ASSERT_TRUE(text == old_text || text == new_text)
            << "round " << round << ": a game file of " << text.size() << " bytes";
        old_seen += text == old_text;
        new_seen += text == new_text;
    }
    // Both ends were reached, so the kills fell before, during and after the run.
    EXPECT_GT(old_seen, 0);
    EXPECT_GT(new_seen, 0);
}

// ---- the preview ---------------------------------------------------------------------

// The example with carriage returns before its line ends: every line comes out changed.
std::string WithCarriageReturns(const std::string &text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST_F(CommandLineTest, DryRunDiffAppliedWithPatchGivesTheRealRunsBytes) {
    const std::string small = "#groups G\n#cat G A B\n#set G A\n#endheader\n<!-- #A -->\na\n"
                              "<!-- #end -->\n<!-- #B\nb\n#end -->";
    const Args example_sets = {"--set", "Sound=surround", "--set", "Detail=high"};
    const Args large_sets = {"--set", group_name(0) + "=" + choice_name(1),
                             "--set", group_name(2000) + "=" + choice_name(20005),
                             "--set", group_name(3999) + "=" + choice_name(39990)};
    const struct {
        const char *what;
        std::string text;
        Args args;
    } cases[] = {
        {"the example", original, example_sets},
        {"a last line without a line end", original.substr(0, original.size() - 1), example_sets},
        {"changes near the first and the last line", small, {"--set", "G=B"}},
        {"carriage returns on every line", WithCarriageReturns(original), example_sets},
        {"a large file", large_game_file(40000), large_sets},
        {"a large file with carriage returns", WithCarriageReturns(large_game_file(40000)),
         large_sets},
    };
    const std::string temp = work + "/quorvane.xml.temp";
    const std::string labels = "--- " + game + "\n+++ " + game + "\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(game, c.text);
        unlink(temp.c_str());
        FileStamp before = StampOf(game);
        Args dry_run = c.args;
        dry_run.push_back("--dry-run");
        ProgramResult preview = Run(dry_run);
        EXPECT_EQ(preview.stderr_text, "");
        EXPECT_EQ(preview.status, 0);
        EXPECT_EQ(preview.stdout_text.substr(0, labels.size()), labels);
        EXPECT_EQ(read_file(game), c.text);
        EXPECT_EQ(StampOf(game).modified.tv_nsec, before.modified.tv_nsec);
        EXPECT_NE(access(temp.c_str(), F_OK), 0) << "the temporary file was written";

        Args with_diff = c.args;
        with_diff.push_back("--diff");
        ProgramResult real = Run(with_diff);
        EXPECT_EQ(real.status, 0);
        EXPECT_EQ(real.stdout_text, preview.stdout_text);
        const std::string after = read_file(game);
        ASSERT_NE(after, c.text);

        write_file(root / "old", c.text);
        write_file(root / "diff", preview.stdout_text);
        std::string command =
            "patch -s -o " + root / "patched" + " " + root / "old" + " " + root / "diff";
        ASSERT_EQ(system(command.c_str()), 0) << command;
        EXPECT_TRUE(read_file(root / "patched") == after) << "patch gives other bytes";
        unlink((root / "patched").c_str());
    }
}

TEST_F(CommandLineTest, DryRunOfNoChangePrintsNothing) {
    for (const Args &args : {Args{"--set", "Sound=stereo", "--dry-run"},
                             Args{"--diff", "--set", "Sound=stereo", "--set", "Detail=medium"}}) {
        SCOPED_TRACE(args[0]);
        FileStamp before = StampOf(game);
        ProgramResult result = Run(args);
        EXPECT_EQ(result.stdout_text, "");
        EXPECT_EQ(result.stderr_text, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(StampOf(game).modified.tv_nsec, before.modified.tv_nsec);
    }
}

// ---- profiles ------------------------------------------------------------------------

TEST_F(CommandLineTest, ExportThenImportRestoresTheChoices) {
    ProgramResult exported = Run({"--export"});
    EXPECT_EQ(exported.stdout_text, "Resolution=r800\nDetail=medium\nTextures=compressed\n"
                                    "Sound=stereo\nControls=keyboard\n");
    EXPECT_EQ(exported.status, 0);
    write_file(root / "profile", "# before the evening\n\n" + exported.stdout_text);
    const Args changes = {"--set",      "Sound=surround", "--set",
                          "Detail=low", "--set",          "Controls=gamepad"};

    // By a path from where the program is started, and on standard input.
    for (const auto &[args, input] : {std::pair<Args, std::string>{{"--import", "profile"}, ""},
                                      {{"--import", "-"}, root / "profile"}}) {
        SCOPED_TRACE(args[1]);
        ASSERT_EQ(Run(changes).status, 0);
        ASSERT_NE(read_file(game), original);
        ProgramResult imported = Run(args, false, input);
        EXPECT_EQ(imported.stderr_text, "");
        EXPECT_EQ(imported.status, 0);
        EXPECT_EQ(read_file(game), original);
        EXPECT_EQ(Run({"--export"}).stdout_text, exported.stdout_text);
    }
}

TEST_F(CommandLineTest, MalformedProfilesAreRefusedWithTheirLine) {
    const struct {
        std::string profile;
        std::string message;
    } cases[] = {
        {"Sound=surround\nloud\n", "profile:2: expected GROUP=CHOICE, not loud\n"},
        {"# mine\n\nSound=surround\n=off\nDetail=\n",
         "profile:4: expected GROUP=CHOICE, not =off\n"
         "profile:5: expected GROUP=CHOICE, not Detail=\n"},
        {"Sound=surround\nVolume=loud\nDetail=ultra",
         "profile:2: Unknown group Volume\n"
         "profile:3: Unknown choice ultra in group Detail; its choices: low medium high\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        write_file(root / "profile", c.profile);
        ProgramResult result = Run({"--import", "profile"});
        EXPECT_EQ(result.stderr_text, c.message);
        EXPECT_EQ(result.stdout_text, "");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(read_file(game), original);
    }
    // Beneath the first line, where and why: a missing profile told apart from a directory.
    for (const auto &[path, reason] : std::vector<std::pair<std::string, std::string>>{
             {"nowhere", "No such file or directory"}, {".", "Is a directory"}}) {
        ProgramResult missing = Run({"--import", path});
        EXPECT_EQ(missing.stderr_text,
                  "Unable to read the profile " + path + "\n" + path + ": " + reason + "\n");
        EXPECT_EQ(missing.status, 2);
    }
}

TEST_F(CommandLineTest, ProfilesKeepEveryNameThatAHeaderCanHold) {
    write_file(game, HOSTILE_NAMES);
    ProgramResult exported = Run({"--export"});
    EXPECT_EQ(exported.stdout_text, "\\#Player1=a1\n"
                                    "Mode\\=Fast=on\n"
                                    "Tab\\tbed=x\\ty\n"
                                    "Gr\\xE9=\\xE0\n"
                                    "back\\\\slash=c\\\\d\n");
    EXPECT_EQ(exported.status, 0);
    write_file(root / "profile", exported.stdout_text);

    // --set takes the profile's escapes; a backslash that starts none stays.
    ProgramResult changed = Run({"--set", "\\#Player1=b1", "--set", "Mode\\=Fast=off=1", "--set",
                                 "Tab\\tbed=z", "--set", "Gr\\xE9=b", "--set", "back\\slash=e",
                                 "--get", "#Player1", "--get", "Mode=Fast", "--get", "Tab\tbed"});
    EXPECT_EQ(changed.stderr_text, "");
    EXPECT_EQ(changed.stdout_text, "b1\noff=1\nz\n");
    EXPECT_EQ(changed.status, 0);
    EXPECT_EQ(Run({"--export"}).stdout_text, "\\#Player1=b1\n"
                                             "Mode\\=Fast=off=1\n"
                                             "Tab\\tbed=z\n"
                                             "Gr\\xE9=b\n"
                                             "back\\\\slash=e\n");

    ProgramResult imported = Run({"--import", "profile"});
    EXPECT_EQ(imported.stderr_text, "");
    EXPECT_EQ(imported.status, 0);
    EXPECT_EQ(read_file(game), HOSTILE_NAMES);
}

// Each refused profile leaves the game file's bytes as they were, and its message shows
// what is wrong in a few visible characters.
TEST_F(CommandLineTest, ProfilesThatHoldNoTextAreRefusedShortAndVisibly) {
    const std::string long_line(100 * 1024, 'x');
    const struct {
        const char *what;
        std::string profile; // written to the file "profile" and read from it
        std::string path;    // read instead where given
        std::string message;
    } cases[] = {
        {"a NUL byte in a choice", std::string("Detail=high\0junk\n", 17), "",
         "profile:1: unexpected \\0 in the line Detail=high\\0junk\n"},
        {"a NUL byte in a group", std::string("Sound=off\nDetail\0=high\n", 23), "",
         "profile:2: unexpected \\0 in the line Detail\\0=high\n"},
        {"UTF-16 with its mark",
         std::string("\xff\xfe"
                     "D\0=\0x\0\n\0",
                     10),
         "", "The profile profile is in UTF-16; save it as UTF-8\n"},
        {"UTF-16 BE without a mark", std::string("\0D\0=\0x\0\n", 8), "",
         "The profile profile is in UTF-16; save it as UTF-8\n"},
        {"CR line ends", "Sound=surround\rDetail=high\r", "",
         "profile:1: unexpected \\r in the line Sound=surround\\rDetail=high\n"},
        // Read by LF alone, the whole profile would be one comment, skipped without a word.
        {"CR line ends after a comment", "# mine\rDetail=high\r", "",
         "profile:1: unexpected \\r in the line # mine\\rDetail=high\n"},
        {"a line of 100 KiB", "Sound=off\n" + long_line + "\n", "",
         "profile:2: the line is longer than 64 KiB: " + std::string(60, 'x') + "…\n"},
        {"a long malformed line", "Sound=off\n\x1b[31m" + std::string(100, 'y') + "\n", "",
         "profile:2: expected GROUP=CHOICE, not \\x1B[31m" + std::string(55, 'y') + "…\n"},
        {"20 MB in one line", "Detail=" + std::string(20 * 1000 * 1000, 'z'), "",
         "The profile profile is larger than 1 MiB\n"},
        {"an endless device", "", "/dev/zero", "The profile /dev/zero is larger than 1 MiB\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(root / "profile", c.profile);
        ProgramResult result = Run({"--import", c.path.empty() ? "profile" : c.path});
        EXPECT_EQ(result.stderr_text, c.message);
        EXPECT_EQ(result.stdout_text, "");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(read_file(game), original);
    }
    ProgramResult endless = Run({"--import", "-"}, false, "/dev/zero");
    EXPECT_EQ(endless.stderr_text, "The profile standard input is larger than 1 MiB\n");
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(read_file(game), original);
}

// What an editor on another system may add around the lines is no part of them.
TEST_F(CommandLineTest, ProfilesWithAMarkOrCrlfLineEndsAreTaken) {
    for (const std::string &profile : {std::string("\xef\xbb\xbf"
                                                   "Detail=high\nSound=off\n"),
                                       std::string("Detail=high\r\nSound=off\r\n"),
                                       std::string("\xef\xbb\xbf"
                                                   "Detail=high\r\nSound=off")}) {
        SCOPED_TRACE(profile);
        write_file(game, original);
        write_file(root / "profile", profile);
        ProgramResult result = Run({"--import", "profile", "--get", "Detail", "--get", "Sound"});
        EXPECT_EQ(result.stderr_text, "");
        EXPECT_EQ(result.stdout_text, "high\noff\n");
        EXPECT_EQ(result.status, 0);
    }
}

// A profile from before there were escapes: a lone backslash in a name is the name's.
TEST_F(CommandLineTest, ProfilesWithALoneBackslashReadAsBefore) {
    write_file(game, HOSTILE_NAMES);
    write_file(root / "profile", "back\\slash=e\n");
    ProgramResult result = Run({"--import", "profile", "--export"});
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_THAT(result.stdout_text, ::testing::HasSubstr("\nback\\\\slash=e\n"));
    EXPECT_EQ(result.status, 0);
}

// ---- back to the game's defaults -------------------------------------------------------

TEST_F(CommandLineTest, ResetGoesBackToTheInstallationsCopy) {
    const std::string own_copy = install + "/quorvane.xml";
    ProgramResult result = Run({"--reset"});
    EXPECT_EQ(result.stderr_text, "There is nothing to reset to: the installation has no copy of "
                                  "the game's file at " +
                                      own_copy + "\n");
    EXPECT_EQ(result.status, 1);

    write_file(own_copy, original);
    ASSERT_EQ(Run({"--set", "Sound=surround", "--set", "Resolution=r640"}).status, 0);
    const std::string changed = read_file(game);
    ProgramResult preview = Run({"--reset", "--dry-run"});
    EXPECT_THAT(preview.stdout_text, ::testing::HasSubstr("\n-#set Sound surround\n+#set Sound "
                                                          "stereo\n"));
    EXPECT_EQ(preview.status, 0);
    EXPECT_EQ(read_file(game), changed);

    result = Run({"--reset", "--list"});
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.stdout_text, EXAMPLE_LIST);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(game), original);
    EXPECT_EQ(Run({"--reset", "--unchanged-status"}).status, 3);

    // Without a copy of the user's own, the file in use is the installation's.
    unlink(game.c_str());
    FileStamp before = StampOf(own_copy);
    result = Run({"--reset", "--dry-run"});
    EXPECT_EQ(result.stderr_text, "There is nothing to reset to: the game's file in use is the "
                                  "installation's own copy, " +
                                      own_copy + "\n");
    EXPECT_EQ(result.stdout_text, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(own_copy), original);
    EXPECT_EQ(StampOf(own_copy).modified.tv_nsec, before.modified.tv_nsec);
}

// Where the user's copy has moved away from the installation's, --list gives the
// installation's choice in a fourth column, and nowhere else.
TEST_F(CommandLineTest, ListMarksTheGroupsThatDifferFromTheInstallationsCopy) {
    ASSERT_EQ(Run({"--set", "Sound=surround", "--set", "Resolution=r640"}).status, 0);
    const std::string unmarked = Switched(EXAMPLE_LIST, {{"Resolution\tr800", "Resolution\tr640"},
                                                         {"Sound\tstereo", "Sound\tsurround"}});
    EXPECT_EQ(Run({"--list"}).stdout_text, unmarked);

    write_file(install + "/quorvane.xml", original);
    ProgramResult result = Run({"--list"});
    EXPECT_EQ(result.stdout_text, Switched(unmarked, {{"r1024\n", "r1024\tr800\n"},
                                                      {"surround\nC", "surround\tstereo\nC"}}));
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(Run({"--reset", "--list"}).stdout_text, EXAMPLE_LIST);
}

TEST_F(CommandLineTest, ResetOfNamedGroupsChangesOnlyThem) {
    const std::string own_copy = install + "/quorvane.xml";
    write_file(own_copy, original);
    ASSERT_EQ(
        Run({"--set", "Sound=surround", "--set", "Resolution=r640", "--set", "Detail=high"}).status,
        0);
    const std::string changed = read_file(game);
    // What a reset of the groups named must leave: the file as --set of their installed
    // choices leaves it.
    auto set_from_changed = [&](const Args &sets) {
        write_file(game, changed);
        EXPECT_EQ(Run(sets).status, 0);
        std::string text = read_file(game);
        write_file(game, changed);
        return text;
    };
    const struct {
        Args reset;
        Args sets;
        std::string out;
    } cases[] = {
        {{"--reset", "Sound"}, {"--set", "Sound=stereo"}, ""},
        {{"--reset", "Sound", "Detail", "--get", "Resolution"},
         {"--set", "Sound=stereo", "--set", "Detail=medium"},
         "r640\n"},
        {{"--set", "Controls=gamepad", "--reset", "Resolution", "--", "Controls"},
         {"--set", "Resolution=r800"},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reset[1]);
        const std::string expected = set_from_changed(c.sets);
        ProgramResult result = Run(c.reset);
        EXPECT_EQ(result.stderr_text, "");
        EXPECT_EQ(result.stdout_text, c.out);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(game), expected);
        write_file(game, changed);
    }

    // The installation's copy gives Controls no choice: none of its blocks is live, and its
    // set line names one of them.
    write_file(own_copy, Switched(original, {{"<!-- #keyboard -->\n    <input device=\"keyboard\" "
                                              "mouse=\"yes\" />\n<!-- #end -->",
                                              "<!-- #keyboard\n    <input device=\"keyboard\" "
                                              "mouse=\"yes\" />\n#end -->"}}));
    const struct {
        Args args;
        std::string err;
        int status;
    } refusals[] = {
        {{"--reset", "Sound", "Volume"}, "Unknown group Volume\n", 2},
        {{"--reset", "Sound", "--list", "Detail"}, "Unexpected argument Detail\n" + UsageLine(), 2},
        {{"--reset", "Sound", "Controls"},
         "There is nothing to reset Controls to: the installation's own copy, " + own_copy +
             ", gives it no choice\n",
         1},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.err);
        ProgramResult result = Run(c.args);
        EXPECT_EQ(result.stderr_text, c.err);
        EXPECT_EQ(result.stdout_text, "");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(read_file(game), changed);
    }
}

// ---- whether anything changed ----------------------------------------------------------

TEST_F(CommandLineTest, UnchangedStatusSaysWhetherTheRunChangedAnything) {
    const struct {
        Args args;
        int status;
    } cases[] = {
        {{"--set", "Sound=stereo"}, 0},
        {{"--set", "Sound=stereo", "--unchanged-status"}, 3},
        {{"--unchanged-status", "--set", "Sound=stereo", "--dry-run"}, 3},
        {{"--unchanged-status", "--set", "Sound=surround", "--dry-run"}, 0},
        {{"--unchanged-status", "--set", "Sound=surround"}, 0},
        {{"--unchanged-status", "--set", "Sound=surround"}, 3},
        {{"--unchanged-status", "--set", "Sound=loud"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(Run(c.args).status, c.status);
    }
}

// ---- the list for programs -------------------------------------------------------------

// A per-user copy whose first group has names in Latin-1, beside the installation's copy:
// each group once, the bytes that are not UTF-8 as U+FFFD with their exact bytes beside,
// JSON's special characters escaped, and a group out of order (its live block is not its
// set line's choice) or without choices.
TEST_F(CommandLineTest, ListAsJsonGivesEveryGroupInValidUtf8) {
    const std::string header = "<!--\n"
                               "#groups Gr\xe9 Sound Empty\n"
                               "#cat Gr\xe9 \xe0 b\n"
                               "#cat Sound off \"loud\"\n"
                               "#groups Sound\n"
                               "#desc off No\tsound \\ at all\n"
                               "#set Gr\xe9 b\n";
    write_file(game, header + "#set Sound \"loud\"\n#endheader -->\n<g>\n"
                              "<!-- #off -->\n<s/>\n<!-- #end -->\n"
                              "<!-- #\"loud\"\n<s/>\n#end -->\n</g>\n");
    write_file(install + "/quorvane.xml", header + "#set Sound off\n#endheader -->\n<g/>\n");
    ProgramResult result = Run({"--list", "--json"});
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.stdout_text, "{\n"
                                  "  \"file\": \"" +
                                      game +
                                      "\",\n"
                                      "  \"installation_file\": \"" +
                                      install +
                                      "/quorvane.xml\",\n"
                                      "  \"groups\": [\n"
                                      "    {\n"
                                      "      \"name\": \"Gr\xef\xbf\xbd\",\n"
                                      "      \"name_base64\": \"R3Lp\",\n"
                                      "      \"current\": \"b\",\n"
                                      "      \"default\": \"b\",\n"
                                      "      \"in_order\": true,\n"
                                      "      \"choices\": [\n"
                                      "        {\n"
                                      "          \"name\": \"\xef\xbf\xbd\",\n"
                                      "          \"name_base64\": \"4A==\",\n"
                                      "          \"description\": null\n"
                                      "        },\n"
                                      "        {\n"
                                      "          \"name\": \"b\",\n"
                                      "          \"description\": null\n"
                                      "        }\n"
                                      "      ]\n"
                                      "    },\n"
                                      "    {\n"
                                      "      \"name\": \"Sound\",\n"
                                      "      \"current\": \"off\",\n"
                                      "      \"default\": \"off\",\n"
                                      "      \"in_order\": false,\n"
                                      "      \"choices\": [\n"
                                      "        {\n"
                                      "          \"name\": \"off\",\n"
                                      "          \"description\": \"No\\tsound \\\\ at all\"\n"
                                      "        },\n"
                                      "        {\n"
                                      "          \"name\": \"\\\"loud\\\"\",\n"
                                      "          \"description\": null\n"
                                      "        }\n"
                                      "      ]\n"
                                      "    },\n"
                                      "    {\n"
                                      "      \"name\": \"Empty\",\n"
                                      "      \"current\": null,\n"
                                      "      \"default\": null,\n"
                                      "      \"in_order\": false,\n"
                                      "      \"choices\": []\n"
                                      "    }\n"
                                      "  ]\n"
                                      "}\n");

    // Without a copy of the user's own there is no other copy to compare with.
    unlink(game.c_str());
    result = Run({"--list", "--json"});
    EXPECT_THAT(result.stdout_text, ::testing::HasSubstr("\"installation_file\": null,\n"));
    EXPECT_THAT(result.stdout_text, ::testing::Not(::testing::HasSubstr("\"default\"")));
    EXPECT_EQ(Run({"--json"}).stderr_text, "--json needs --list\n" + UsageLine());
}

// ---- the way back ---------------------------------------------------------------------

// The backup holds exactly the text that a run replaced, with the game file's owner and
// mode, and is there only after a run that changed the file: never after one that changed
// nothing, failed or only previewed, and nothing is left half-made beside it.
TEST_F(CommandLineTest, BackupKeepsTheOldTextOnlyWhenTheRunChangedTheFile) {
    const std::string backup = game + "~", other = game + ".bak";
    ASSERT_EQ(chmod(game.c_str(), 0640), 0);
    // As root, the file is another user's, whose owner the backup takes.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(game.c_str(), 65534, 65534), 0);
    }
    const struct {
        const char *what;
        Args args;
        int status;
    } untouched[] = {
        {"no change", {"--set", "Sound=stereo", "--backup"}, 0},
        {"an unknown choice", {"--set", "Sound=loud", "--backup"}, 2},
        {"a preview", {"--set", "Sound=off", "--backup", "--dry-run"}, 0},
    };
    for (const auto &c : untouched) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.args).status, c.status);
        EXPECT_THAT(DirectoryEntries(work), ::testing::ElementsAre("quorvane.xml", "setup.config"));
    }

    ProgramResult result = Run({"--set", "Sound=surround", "--backup"});
    EXPECT_EQ(result.stderr_text, "Backup: " + backup + "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(backup), original);
    struct stat game_status {
    }, backup_status{};
    ASSERT_EQ(stat(game.c_str(), &game_status), 0);
    ASSERT_EQ(stat(backup.c_str(), &backup_status), 0);
    EXPECT_EQ(backup_status.st_mode, game_status.st_mode);
    EXPECT_EQ(backup_status.st_uid, game_status.st_uid);
    EXPECT_EQ(backup_status.st_gid, game_status.st_gid);

    // Another suffix keeps the text that this run replaced, and the older backup stays.
    const std::string surround = read_file(game);
    result = Run({"--backup=.bak", "--set", "Sound=off"});
    EXPECT_EQ(result.stderr_text, "Backup: " + other + "\n");
    EXPECT_EQ(read_file(other), surround);
    EXPECT_EQ(read_file(backup), original);

    // A backup that cannot be made leaves the file as it was.
    ASSERT_EQ(unlink(backup.c_str()), 0);
    ASSERT_EQ(mkdir(backup.c_str(), 0700), 0);
    const std::string off = read_file(game);
    result = Run({"--set", "Sound=stereo", "--backup"});
    EXPECT_EQ(result.stderr_text,
              "Unable to make the backup quorvane.xml~; the game file is left as it was\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(game), off);
    EXPECT_THAT(DirectoryEntries(work),
                ::testing::ElementsAre("quorvane.xml", "quorvane.xml.bak", "quorvane.xml.temp",
                                       "quorvane.xml~", "setup.config"));
}

// A backup that could not get its name, or that would take the place of a file the run
// uses, is refused as a wrong option before anything is written: found only once the file
// is replaced, the old text would be gone with the change made.
TEST_F(CommandLineTest, BackupThatCannotHaveItsNameIsRefusedBeforeAnythingIsWritten) {
    const std::string settings = read_file(EXAMPLES "/setup.config");
    const size_t most = pathconf(work.c_str(), _PC_NAME_MAX), name = strlen("quorvane.xml");
    // On its way the copy is named ".NAME.new".
    const std::string fits(most - name - 5, 'x'), too_long(most - name + 1, 'x'),
        too_long_on_the_way(most - name - 4, 'x');
    const std::string replaces = " would replace a file that setup uses";
    const struct {
        const char *what;
        std::string settings;
        Args args;
        std::string fault;
        const char *game_name = "quorvane.xml";
    } cases[] = {
        {"a name longer than the directory takes",
         settings,
         {"--backup=" + too_long},
         "--backup: the backup's name " + game + too_long + " is too long"},
        {"a name whose copy's name is too long",
         settings,
         {"--backup=" + too_long_on_the_way},
         "--backup: the backup's name " + game + too_long_on_the_way + " is too long"},
        {"the temporary file",
         settings,
         {"--backup=.temp"},
         "--backup: the backup " + work + "/quorvane.xml.temp" + replaces},
        {"the temporary file, by the default suffix",
         Switched(settings, {{"quorvane.xml.temp", "quorvane.xml~"}}),
         {"--backup"},
         "--backup: the backup " + work + "/quorvane.xml~" + replaces},
        {"the settings",
         Switched(settings, {{"config_file quorvane.xml", "config_file setup"}}),
         {"--backup=.config"},
         "--backup: the backup " + work + "/setup.config" + replaces,
         "setup"},
        {"a preview's",
         settings,
         {"--backup=.temp", "--dry-run"},
         "--backup: the backup " + work + "/quorvane.xml.temp" + replaces},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(work + "/setup.config", c.settings);
        const std::string game_file = work + "/" + c.game_name;
        ASSERT_EQ(rename(game.c_str(), game_file.c_str()), 0);
        const std::vector<std::string> before = DirectoryEntries(work);
        Args args = c.args;
        args.insert(args.end(), {"--set", "Sound=off"});
        ProgramResult result = Run(args);
        EXPECT_EQ(result.stderr_text, c.fault + "\n" + UsageLine());
        EXPECT_EQ(result.stdout_text, "");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(read_file(game_file), original);
        EXPECT_EQ(DirectoryEntries(work), before);
        ASSERT_EQ(rename(game_file.c_str(), game.c_str()), 0);
    }

    // The game file's name through a link, which the backup beside the file it leads to
    // would replace.
    write_file(work + "/setup.config", settings);
    ASSERT_EQ(rename(game.c_str(), (work + "/quorvane").c_str()), 0);
    ASSERT_EQ(symlink("quorvane", game.c_str()), 0);
    ProgramResult result = Run({"--set", "Sound=off", "--backup=.xml"});
    EXPECT_EQ(result.stderr_text, "--backup: the backup " + game + replaces + "\n" + UsageLine());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(read_file(game), original);
    EXPECT_THAT(DirectoryEntries(work),
                ::testing::ElementsAre("quorvane", "quorvane.xml", "setup.config"));
    ASSERT_EQ(unlink(game.c_str()), 0);
    ASSERT_EQ(rename((work + "/quorvane").c_str(), game.c_str()), 0);

    // The longest name that fits is made as any other.
    result = Run({"--set", "Sound=off", "--backup=" + fits});
    EXPECT_EQ(result.stderr_text, "Backup: " + game + fits + "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(game + fits), original);
}

// A backup's path that is longer than the system takes is refused as well; one that fits
// is made in the same directory.
TEST_F(CommandLineTest, BackupPathLongerThanTheSystemTakesIsRefused) {
    // The game file is a link into a directory whose path leaves room for the backup's name
    // with a suffix of ten bytes, and no more.
    std::string directory = work, relative;
    const size_t length = PATH_MAX - 1 - strlen("quorvane.xml~") - 10;
    while (directory.size() < length) {
        std::string part(std::min<size_t>(200, length - directory.size() - 1), 'd');
        directory += "/" + part;
        relative += part + "/";
        ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    }
    ASSERT_EQ(rename(game.c_str(), (directory + "/quorvane.xml").c_str()), 0);
    ASSERT_EQ(symlink((relative + "quorvane.xml").c_str(), game.c_str()), 0);

    ProgramResult result = Run({"--set", "Sound=off", "--backup=~0123456789"});
    EXPECT_EQ(result.stderr_text, "--backup: the backup's name " + directory +
                                      "/quorvane.xml~0123456789 is too long\n" + UsageLine());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(read_file(game), original);
    EXPECT_THAT(DirectoryEntries(directory), ::testing::ElementsAre("quorvane.xml"));

    result = Run({"--set", "Sound=off", "--backup=~012345678"});
    EXPECT_EQ(result.stderr_text, "Backup: " + directory + "/quorvane.xml~012345678\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(directory + "/quorvane.xml~012345678"), original);
}

// A pick refused for what it would do to the blocks writes no backup either.
TEST_F(CommandLineTest, RefusedPickLeavesNoBackup) {
    write_file(game, UNSWITCHABLE);
    EXPECT_EQ(Run({"--set", "S=y", "--backup"}).status, 1);
    EXPECT_EQ(read_file(game), UNSWITCHABLE);
    EXPECT_THAT(DirectoryEntries(work),
                ::testing::ElementsAre("quorvane.xml", "quorvane.xml.temp", "setup.config"));
}

} // namespace

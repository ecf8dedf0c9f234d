// A failure of the game file's code comes back as a value, with the very message and advice
// that the program reports, and nothing said yet: the caller decides that the run ends.
#include <climits>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "file_check.h"
#include "game_setup.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "pick.h"
#include "settings.h"
#include "single_group_reads.h"
#include "switch_passes.h"
#include "switcher.h"
#include "test_support.h"

namespace {

// The failure that a call handed back, whatever value it would have had.
template <typename T> std::optional<failure> failure_of(or_failure<T> result) {
    if (result.ok()) return std::nullopt;
    return result.error();
}

std::vector<std::string> Entries(const std::string &directory) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename());
    return names;
}

class FailureTest : public ::testing::Test {
  protected:
    game_setup setup;
    void SetUp() override {
        setup.settings.config_file = game;
        setup.settings.temp_file = temp;
    }
    const std::string BEFORE = "#groups G\n#cat G A B\n#set G A\n<!-- #A -->\na\n<!-- #end -->\n"
                               "<!-- #B\nb\n#end -->\n";
    TempDir dir;
    std::string game = dir / "game.conf";
    // Neither here nor beside the program: no directory holds it.
    std::string temp = dir / "gone/config.temp";
};

TEST_F(FailureTest, GameFileFailuresComeBackWithTheirMessageAndNothingSaid) {
    // The first line as it always was; beneath it, where and why.
    const std::string missing = ": No such file or directory\n";
    const std::string unreadable = "Unable to read from " + game + "\n" + game + missing;
    const std::string unwritable = "Unable to write to " + temp + "\n" + temp + missing;
    char name[] = "B", group[] = "G";
    struct FailureCase {
        const char *what;
        bool game_exists;
        std::function<std::optional<failure>()> call;
        std::string message;
    };
    const std::vector<FailureCase> cases = {
        {"the header of a missing game file", false, [&] { return read_game_header(setup); },
         unreadable},
        {"the current choices of a missing game file", false,
         [&] { return failure_of(read_current_choices(setup)); }, unreadable},
        {"the check of a missing game file", false,
         [&] { return failure_of(check_game_file(setup)); }, unreadable},
        {"a pick in a missing game file", false,
         [&] { return failure_of(pick_choice(setup, "G", "B")); }, unreadable},
        {"a pick without a temporary file", true,
         [&] { return failure_of(pick_choice(setup, "G", "B")); }, unwritable},
        {"a pass without a temporary file", true, [&] { return enable_choice(setup, name, group); },
         unwritable},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.game_exists)
            write_file(game, BEFORE);
        else
            unlink(game.c_str());
        testing::internal::CaptureStderr();
        std::optional<failure> error = c.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(error->advice, "");
        // The file keeps its text, with no new file beside it.
        std::vector<std::string> left;
        if (c.game_exists) {
            EXPECT_EQ(read_file(game), BEFORE);
            left.push_back("game.conf");
        }
        EXPECT_EQ(Entries(dir.path()), left);
        setup.choices = catalogue();
    }
}

// The settings' failures carry the advice that a user without standard error sees, and
// come after the messages of the lines read before them, and before any of those after.
TEST_F(FailureTest, SettingsFailuresComeBackWithTheirAdviceAfterWhatWasSaid) {
    TempDir work, installed;
    setup.places.installation = installed.path().c_str();
    ScopedChdir here(work.path());
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string where = cwd;
    struct SettingsCase {
        const char *what;
        std::optional<std::string> settings;
        std::string said;
        std::string message;
        std::string advice;
    };
    const std::vector<SettingsCase> cases = {
        {"no settings file", std::nullopt, "", "Unable to read from setup.config\n",
         "Put setup.config in " + where + " or in " + installed.path() +
             ", where the configurator looks for it, and start the configurator again."},
        {"settings that name no game file", "columns 2\n",
         "Unable to find name of program. Using default (Application)\n",
         "Fatal Error. Name of config file not found. What can I do without a config file to "
         "modify?\nTo specify a config file, edit setup.config and add the following line "
         "(without the <>):\nconfig_file <Name of config file>\n",
         "Add that line to " + where + "/setup.config, then start the configurator again."},
    };
    for (const SettingsCase &c : cases) {
        SCOPED_TRACE(c.what);
        setup.settings = program_settings();
        unlink("setup.config");
        if (c.settings) write_file(work / "setup.config", *c.settings);
        settings_reading read = read_program_settings(setup.settings, setup.places);
        EXPECT_EQ(joined(read.warnings), c.said);
        const std::optional<failure> &error = read.error;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(error->advice, c.advice);
    }
}

// What the game file's code has to say comes back in its values, and nothing is printed
// on the way: the command line and the window say it, where and when they decide.
TEST(SaidByCallers, SettingsPickAndCheckPrintNothingAndHandTheirTextsBack) {
    TempDir work;
    ScopedChdir here(work.path());
    write_file(work / "setup.config", "columns 2\nbogus words\nconfig_file game.conf\n");
    // Text beside a marker on line 7, which a pick of "high" would move into a comment.
    write_file(work / "game.conf", "<!--\n#groups Detail\n#cat Detail low high\n#set Detail low\n"
                                   "#endheader -->\n<config>\n<!-- #low --><s>a</s>\n<s>low</s>\n"
                                   "<!-- #end -->\n<!-- #high\n<s>high</s>\n#end -->\n</config>\n");
    const std::string before = read_file(work / "game.conf");
    game_setup setup;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    settings_reading read = read_program_settings(setup.settings, setup.places);
    or_failure<pick_outcome> picked = pick_choice(setup, "Detail", "high");
    or_failure<std::vector<file_fault>> faults = check_game_file(setup);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Unfailed(read.error);
    EXPECT_EQ(joined(read.warnings),
              "Unknown line in config file: bogus words\n"
              "Unable to find name of program. Using default (Application)\n"
              "Unable to find name of temporary file. Using default (config.temp)\n");
    pick_outcome outcome = Unfailed(std::move(picked));
    EXPECT_EQ(outcome.result, pick_result::refused);
    EXPECT_EQ(joined(outcome.said),
              "Unable to switch Detail to high: line 7 of the game file holds text beside a "
              "marker, which the switch would move into or out of a comment. Put the text on a "
              "line of its own, then pick again.\n");
    EXPECT_EQ(read_file(work / "game.conf"), before);
    std::vector<file_fault> found = Unfailed(std::move(faults));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 7);
    EXPECT_EQ(found[0].message, "a pick of high in group Detail is refused: text beside this "
                                "line's marker would move into or out of a comment");
}

} // namespace

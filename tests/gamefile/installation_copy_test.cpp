// The installation's copy of the game file, which the command line and the window compare
// the per-user copy in use with.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "game_setup.h"
#include "installation_copy.h"
#include "test_support.h"

namespace {

// Sound's set line names stereo but its surround block is the live one, as a game shipped
// after an edit by hand would have it; Detail has no blocks, so its set line decides.
const char INSTALLED[] = "<!--\n#groups Sound Detail\n#cat Sound off stereo surround\n"
                         "#cat Detail low high\n#set Sound stereo\n#set Detail high\n"
                         "#endheader -->\n<game>\n<!-- #stereo\n<s>2</s>\n#end -->\n"
                         "<!-- #surround -->\n<s>5</s>\n<!-- #end -->\n</game>\n";

class InstallationCopyTest : public ::testing::Test {
  protected:
    game_setup setup;
    TempDir installed, work;
    void SetUp() override {
        setup.places.installation = installed.path();
        setup.settings.config_file = "game.xml";
    }
    or_failure<installation_copy> Read() {
        ScopedChdir here(work.path());
        return read_installation_copy(setup);
    }
};

TEST_F(InstallationCopyTest, GivesEachGroupTheChoiceTheGameReadsThere) {
    write_file(installed / "game.xml", INSTALLED);
    write_file(work / "game.xml", "<!--\n#groups Sound\n#cat Sound off stereo surround\n"
                                  "#set Sound off\n#endheader -->\n<game/>\n");
    installation_copy copy = Unfailed(Read());
    ASSERT_TRUE(copy.separate()) << copy.absence;
    EXPECT_EQ(copy.path, installed / "game.xml");
    const struct {
        const char *group;
        const char *current;
        const char *differing; // null: not marked
    } cases[] = {
        {"Sound", "off", "surround"},   {"Sound", nullptr, "surround"},
        {"Sound", "surround", nullptr}, {"Detail", "low", "high"},
        {"Detail", "high", nullptr},    {"Textures", "full", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.group) + "=" + (c.current ? c.current : "(none)"));
        std::optional<std::string> current;
        if (c.current) current = c.current;
        const std::string *differing = differing_installed_choice(copy, c.group, current);
        EXPECT_EQ(differing ? *differing : "(not marked)",
                  c.differing ? c.differing : "(not marked)");
    }
    EXPECT_EQ(installed_choice(copy, "Textures"), nullptr);
}

TEST_F(InstallationCopyTest, NothingDiffersWithoutASeparateCopy) {
    const std::string own = installed / "game.xml";
    installation_copy copy = Unfailed(Read());
    EXPECT_FALSE(copy.separate());
    EXPECT_EQ(copy.absence,
              "There is nothing to reset to: the installation has no copy of the game's file at " +
                  own + "\n");
    EXPECT_TRUE(copy.choices.empty());

    // The file in use is the installation's own, through a link.
    write_file(own, INSTALLED);
    ASSERT_EQ(symlink(own.c_str(), (work / "game.xml").c_str()), 0);
    copy = Unfailed(Read());
    EXPECT_FALSE(copy.separate());
    EXPECT_EQ(copy.absence, "There is nothing to reset to: the game's file in use is the "
                            "installation's own copy, " +
                                own + "\n");
    EXPECT_EQ(differing_installed_choice(copy, "Sound", "off"), nullptr);

    // Found only in the installation, the file in use is that copy itself.
    unlink((work / "game.xml").c_str());
    setup.game_file_installed = true;
    EXPECT_FALSE(Unfailed(Read()).separate());
}

TEST_F(InstallationCopyTest, ACopyThatCannotBeReadIsAFailure) {
    write_file(installed / "game.xml", std::string("\xff\xfe\0\0<\0\0\0", 8));
    write_file(work / "game.xml", INSTALLED);
    or_failure<installation_copy> copy = Read();
    ASSERT_FALSE(copy.ok());
    EXPECT_EQ(copy.error().message, "Unable to read " + (installed / "game.xml") +
                                        ": it is in UTF-32, which this program does not read.\n");
}

} // namespace

// Bytes that C strings do not carry, and bytes that are not text, in each file the
// program reads.
#include <gtest/gtest.h>
#include <string>

#include "catalogue_fixture.h"
#include "game_setup.h"
#include "settings.h"
#include "switch_passes.h"
#include "switcher.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;

// A pass over the game's file through the temporary file, in a throwaway directory.
class SwitchFileTest : public ::testing::Test {
  protected:
    game_setup setup;
    // Resets the settings so each pass starts from defaults, points both files into dir, runs one
    // pass for choice A of group G, and returns the game file as the pass left it; Unfailed fails
    // the test if the pass hands back a failure.
    std::string Pass(int setting, const std::string &file) {
        write_file(dir / "game.conf", file);
        setup.settings = program_settings();
        setup.settings.config_file = dir / "game.conf";
        setup.settings.temp_file = dir / "game.temp";
        char name[] = "A", group[] = "G";
        Unfailed(switch_choice_blocks(setup, setting, name, group));
        return read_file(dir / "game.conf");
    }
    TempDir dir;
};

// before is written as the game file; after is what the pass with this setting must leave.
struct NulCase {
    const char *what;
    int setting;
    std::string before;
    std::string after;
};

TEST_F(SwitchFileTest, NulBytesInALineSurviveAWholePass) {
    // The s suffix makes std::string literals that keep the bytes after each NUL, which a plain C
    // string would end at.
    const NulCase cases[] = {
        {"plain line", 1, "text\0more\n"s, "text\0more\n"s},
        {"only the text before the NUL is judged", 1, "plain\0#A\n"s, "plain\0#A\n"s},
        {"line that is a NUL alone", 2, "\0\n"s, "\0\n"s},
        {"trailing blanks after the NUL stay", 1, "a\0b \r\n"s, "a\0b \r\n"s},
        {"blanks in front of the NUL stay", 1, "a \0\n"s, "a \0\n"s},
        {"body line of a rewritten block", 1, "#A\n  <x/>\0junk\n#end\n"s,
         "<!-- #A\n  <x/>\0junk\n#end -->\n"s},
        {"opening line keeps its bytes from the NUL on", 1, "#A\0tail\n#end\n"s,
         "<!-- #A\0tail\n#end -->\n"s},
        {"live opening line likewise", 2, "<!-- #A\0 -->\n#end -->\n"s,
         "<!-- #A -->\0 -->\n<!-- #end -->\n"s},
        {"last line without a line end", 1, "x\0y"s, "x\0y"s},
    };
    for (const NulCase &c : cases) EXPECT_EQ(Pass(c.setting, c.before), c.after) << c.what;
}

TEST_F(CatalogueTest, HeaderReaderStopsEachLineAtANulAndKeepsOtherBytes) {
    // Each line is read only up to a NUL: "hidden b" is dropped, a line starting with NUL is
    // empty, and y's description is empty; other bytes such as 0xff stay in names, values and
    // descriptions.
    Load("#groups a\0hidden b\n"
         "\0#groups skipped\n"
         "#cat a x\xff y\n"
         "#set a x\xff\n"
         "#desc x\xff D\xe9j\xe0 vu\n"
         "#desc y \0cut\n"
         "\xef\xbb\xbf#groups bom\n"s);
    // The line behind the byte-order-mark bytes does not start with '#', so it declares no group.
    ASSERT_EQ(setup.choices.groups.size(), 1u) << "only one group is declared";
    EXPECT_EQ(setup.choices.groups[0].name, "a");
    EXPECT_EQ(setup.choices.groups[0].setting, "x\xff");
    EXPECT_EQ(setup.choices.info_of("x\xff"), "D\xe9j\xe0 vu");
    EXPECT_EQ(setup.choices.info_of("y"), "");
}

class SettingsBytesTest : public ::testing::Test {
  protected:
    game_setup setup;
    TempDir dir;
};

TEST_F(SettingsBytesTest, SettingsReaderStopsEachLineAtANulAndKeepsOtherBytes) {
    // The NUL cuts "Ga\0me" to "Ga" and "4\0 0" to "4", and the NUL-led line never sets temp_file
    // to hidden.
    write_file(dir / "setup.config", "program_name Ga\0me\n"
                                     "config_file g\xff\xfe.conf\n"
                                     "\0temp_file hidden\n"
                                     "temp_file t\x01\x7f\n"
                                     "columns 4\0 0\n"s);
    ScopedChdir here(dir.path());
    settings_reading read = read_program_settings(setup.settings, setup.places);
    // The empty line that a leading NUL leaves raises no unknown-line warning.
    EXPECT_EQ(joined(read.warnings), "");
    Unfailed(read.error);
    EXPECT_EQ(setup.settings.program_name, "Ga");
    EXPECT_EQ(setup.settings.config_file, "g\xff\xfe.conf");
    EXPECT_EQ(setup.settings.temp_file, "t\x01\x7f");
    EXPECT_EQ(setup.settings.columns, 4);
}

} // namespace

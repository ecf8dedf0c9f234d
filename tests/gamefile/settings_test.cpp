/*
 * Tests reading the program's setup.config. Each case writes the file into a temporary working
 * directory, reads it with read_program_settings and compares the joined warnings and the
 * resulting program name, temporary file and column count. The cases cover a leading byte order
 * mark, comments, CR-LF, duplicate keys (the first value is kept), missing or invalid parameters
 * and the defaults used for absent keys. Further tests cover long lines, which arrive in pieces of
 * at most 1023 bytes, and the order of lookup: the working directory's file, then the installation
 * directory's.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "game_setup.h"
#include "settings.h"
#include "test_support.h"

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    // Settings and places are read into this member; the installation tests set its places before
    // reading.
    game_setup setup;
    // Loads `content` as the working directory's "setup.config"; returns its warnings.
    std::string Load(const std::string &content) {
        write_file(work / "setup.config", content);
        // The reader looks for setup.config in the working directory, so Load switches into it for
        // the read only.
        ScopedChdir here(work.path());
        settings_reading read = read_program_settings(setup.settings, setup.places);
        // A read error fails the test; warnings are not errors and come back as one joined string.
        Unfailed(read.error);
        return joined(read.warnings);
    }
    TempDir work;
};

// Warnings that the reader adds after the per-line messages, one for each absent key.
const char DEFAULT_NAME[] = "Unable to find name of program. Using default (Application)\n";
const char DEFAULT_TEMP[] = "Unable to find name of temporary file. Using default (config.temp)\n";
const char DEFAULT_COLUMNS[] = "Unable to find number of columns. Using default (3)\n";

struct SettingsCase {
    const char *what;
    std::string content;
    std::string messages;
    std::string program_name;
    std::string temp_file;
    int columns;
};

TEST_F(SettingsTest, ReportsEachFaultyLineAndKeepsReading) {
    const std::string full =
        "program_name Game\nconfig_file game.conf\ntemp_file t.tmp\ncolumns 2\n";
    // The column cases show what the reader does with each value. Zero and text give an "Invalid
    // parameter" message and leave columns unset, so the default warning follows. "4x" is read as
    // 4. A negative value gives no message and a later columns line replaces it without a
    // duplicate warning. When zero follows a negative value, columns stays 0 and no default is
    // applied.
    const SettingsCase cases[] = {
        {"all four settings", full, "", "Game", "t.tmp", 2},
        // Editors may start the file with a byte order mark; a later one is a byte of its line.
        {"a byte order mark", "\xEF\xBB\xBF" + full, "", "Game", "t.tmp", 2},
        {"a byte order mark on a later line",
         full + "\xEF\xBB\xBF"
                "columns 4\n",
         "Unknown line in config file: \xEF\xBB\xBF"
         "columns 4\n",
         "Game", "t.tmp", 2},
        {"only the config file", "config_file game.conf\n",
         std::string(DEFAULT_NAME) + DEFAULT_TEMP + DEFAULT_COLUMNS, "Application", "config.temp",
         3},
        {"comments, blank lines and CR-LF", "# note\r\n\r\n   \nconfig_file game.conf\r\n" + full,
         "Duplicate config_file in config file\n", "Game", "t.tmp", 2},
        {"indented hash is no comment", "  # indented\n" + full,
         "Unknown line in config file:   # indented\n", "Game", "t.tmp", 2},
        {"tab does not separate", "program_name\tTab\n" + full,
         "Unknown line in config file: program_name\tTab \n", "Game", "t.tmp", 2},
        {"keys are case-sensitive", "Program_name Big\n" + full,
         "Unknown line in config file: Program_name Big\n", "Game", "t.tmp", 2},
        {"missing parameter, then a valid line", "program_name   \n" + full,
         "Missing parameter for program_name\n", "Game", "t.tmp", 2},
        {"missing temp_file and columns parameters", "temp_file\ncolumns\n" + full,
         "Missing parameter for temp_file in config file\n"
         "Missing parameter for columns in config file\n",
         "Game", "t.tmp", 2},
        {"duplicates keep the first value", full + "program_name Other\ntemp_file u\ncolumns 4\n",
         "Duplicate program_name in config file\nDuplicate temp_file in config file\n"
         "Duplicate columns in config file\n",
         "Game", "t.tmp", 2},
        {"duplicate without a parameter", full + "program_name\n",
         "Duplicate program_name in config file\n", "Game", "t.tmp", 2},
        {"two spaces keep a leading space", "config_file g\nprogram_name  Two  words\n",
         std::string(DEFAULT_TEMP) + DEFAULT_COLUMNS, " Two  words", "config.temp", 3},
        {"zero columns take the default", "config_file g\ncolumns 0\n",
         std::string("Invalid parameter for column in config file\n") + DEFAULT_NAME +
             DEFAULT_TEMP + DEFAULT_COLUMNS,
         "Application", "config.temp", 3},
        {"text columns take the default", "config_file g\ncolumns many\n",
         std::string("Invalid parameter for column in config file\n") + DEFAULT_NAME +
             DEFAULT_TEMP + DEFAULT_COLUMNS,
         "Application", "config.temp", 3},
        {"number followed by text", "config_file g\ncolumns 4x\n",
         std::string(DEFAULT_NAME) + DEFAULT_TEMP, "Application", "config.temp", 4},
        {"negative columns are replaced silently", "config_file g\ncolumns -2\ncolumns 5\n",
         std::string(DEFAULT_NAME) + DEFAULT_TEMP, "Application", "config.temp", 5},
        {"negative then zero leaves zero", "config_file g\ncolumns -2\ncolumns 0\n",
         std::string("Invalid parameter for column in config file\n") + DEFAULT_NAME + DEFAULT_TEMP,
         "Application", "config.temp", 0},
        {"negative stays without a later line", "config_file g\ncolumns -1\n",
         std::string(DEFAULT_NAME) + DEFAULT_TEMP, "Application", "config.temp", -1},
    };
    for (const SettingsCase &c : cases) {
        EXPECT_EQ(Load(c.content), c.messages) << c.what;
        EXPECT_EQ(setup.settings.program_name, c.program_name) << c.what;
        EXPECT_EQ(setup.settings.temp_file, c.temp_file) << c.what;
        EXPECT_EQ(setup.settings.columns, c.columns) << c.what;
        // Restores default settings so that values and duplicates from one case do not carry into
        // the next.
        setup.settings = program_settings();
    }
}

TEST_F(SettingsTest, LongLineArrivesInPiecesOfAtMost1023Bytes) {
    // 13 bytes of "program_name " plus 1010 A's is exactly 1023 bytes with no line end. The
    // reader's first piece therefore ends there, and "temp_file t.tmp\n" arrives as a line of its
    // own.
    const std::string head = "program_name " + std::string(1010, 'A');
    ASSERT_EQ(head.size(), 1023u);
    std::string messages =
        Load(head + "temp_file t.tmp\n" + "config_file g" + std::string(1010, 'B') + "#x\n");
    // Name, temp file and config file are all present, so only the columns default is reported.
    EXPECT_EQ(messages, DEFAULT_COLUMNS);
    EXPECT_EQ(setup.settings.program_name, std::string(1010, 'A'));
    EXPECT_EQ(setup.settings.temp_file, "t.tmp");
    // The "#x" piece after the first 1023 bytes is a comment of its own.
    EXPECT_EQ(setup.settings.config_file, "g" + std::string(1010, 'B'));
}

// The installed file sets columns to 1, yet columns stays at its default of 3. Once a
// working-directory file is found, nothing is read from the installed one.
TEST_F(SettingsTest, WorkingDirectoryFileHidesTheInstalledOne) {
    TempDir installed;
    setup.places.installation = installed.path().c_str();
    write_file(installed / "setup.config", "config_file installed\ncolumns 1\n");
    Load("config_file here\n");
    EXPECT_EQ(setup.settings.config_file, "here");
    EXPECT_EQ(setup.settings.columns, 3);
}

TEST_F(SettingsTest, FallsBackToTheInstallationDirectory) {
    TempDir installed;
    setup.places.installation = installed.path().c_str();
    write_file(installed / "setup.config", "config_file installed\ncolumns 1\n");
    // The working directory holds no setup.config here, so the read falls back to the installed
    // file.
    ScopedChdir here(work.path());
    Unfailed(read_program_settings(setup.settings, setup.places).error);
    EXPECT_EQ(setup.settings.config_file, "installed");
    EXPECT_EQ(setup.settings.columns, 1);
}

} // namespace

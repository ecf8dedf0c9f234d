/*
 * Tests that reading a game file's header builds the catalogue its directive lines declare,
 * checked row by row against expected tables. Each test loads header text through the
 * CatalogueTest fixture's Load, then compares the groups (name and set value) and the choices
 * (group, name, description) in the order the lines gave them. The cases cover mixed and commented
 * headers, overriding lines, empty headers, an overlong description, and a file found only in the
 * installation directory.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_fixture.h"

namespace {

// A null setting stands for a group that no #set line gave a value, which the catalogue holds as
// std::nullopt.
struct GroupRow {
    std::string name;
    const char *setting;
};

// A null info stands for a choice that no #desc line described.
struct ChoiceRow {
    std::string group;
    std::string name;
    const char *info;
};

// Keeps null and the empty text apart: null gives std::nullopt, while "" gives an empty string, as
// a bare #desc line does.
std::optional<std::string> text_or_none(const char *text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

void expect_groups(const catalogue &cat, const std::vector<GroupRow> &expected) {
    // The ASSERT ends the helper on a size mismatch before the loop could index past the end of
    // cat.groups.
    ASSERT_EQ(cat.groups.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cat.groups[i].name, expected[i].name) << "group " << i;
        EXPECT_EQ(cat.groups[i].setting, text_or_none(expected[i].setting)) << "group " << i;
    }
}

void expect_choices(const catalogue &cat, const std::vector<ChoiceRow> &expected) {
    ASSERT_EQ(cat.choices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cat.choices[i].group, expected[i].group) << "choice " << i;
        EXPECT_EQ(cat.choices[i].name, expected[i].name) << "choice " << i;
        EXPECT_EQ(cat.choices[i].info, text_or_none(expected[i].info)) << "choice " << i;
    }
}

TEST_F(CatalogueTest, MixedHeaderYieldsTheDeclaredCatalogue) {
    Load(read_file(FIXTURES "/header_mixed.conf"));
    // The rows show what the reader keeps: a closer "-->" read as a name, a set value with every
    // word after the group, and a choice whose group "Orphan" is not in the groups list.
    expect_groups(setup.choices, {{"Video", "high"},
                                  {"Sound", "on"},
                                  {"-->", nullptr},
                                  {"Input", "keys extra words"},
                                  {"Late", nullptr}});
    expect_choices(setup.choices, {{"Video", "low", "Low detail, fast"},
                                   {"Video", "high", " Two spaces\tand a tab"},
                                   {"Sound", "", nullptr},
                                   {"Sound", "on", nullptr},
                                   {"Sound", "off", nullptr},
                                   {"Input", "keys", nullptr},
                                   {"Input", "pad", ""},
                                   {"Input", "-->", nullptr},
                                   {"Orphan", "lone", nullptr}});
    // Compare the last test, where the file is found only in the installation directory and this
    // flag is set.
    EXPECT_FALSE(setup.game_file_installed);
}

TEST_F(CatalogueTest, ChoicesOfALineTakeTheLinesGroup) {
    // Without any #groups line, choices are still recorded, each under the group named on its own
    // line.
    Load("#cat g a b\n#cat h c\n");
    expect_choices(setup.choices, {{"g", "a", nullptr}, {"g", "b", nullptr}, {"h", "c", nullptr}});
}

TEST_F(CatalogueTest, LaterDirectivesOverrideEarlierOnes) {
    // Both kinds of line replace the earlier value, so "b" and "two" win.
    Load("#groups g\n#cat g a\n#set g a\n#set g b\n#desc a one\n#desc a two\n");
    EXPECT_EQ(setup.choices.find_group("g")->setting, "b");
    EXPECT_EQ(setup.choices.info_of("a"), "two");
}

TEST_F(CatalogueTest, OneLineCommentsAddTheirCloserAsAWord) {
    Load("<!-- #groups g -->\n<!-- #cat g a -->\n<!-- #set g a -->\n<!-- #desc a Text -->\n"
         "<!-- #endheader -->\n#groups late\n");
    // The closer on each one-line comment is read as one more word: it ends the set value and the
    // description, and becomes a group and a choice of its own; the #groups line after #endheader
    // adds nothing.
    expect_groups(setup.choices, {{"g", "a -->"}, {"-->", nullptr}});
    expect_choices(setup.choices, {{"g", "a", "Text -->"}, {"g", "-->", nullptr}});
}

TEST_F(CatalogueTest, HeaderInsideOneCommentReadsAsPlainDirectives) {
    // With opener and closer on lines of their own, no directive carries a closer word.
    Load("<!--\n#groups g\n#cat g a b\n#set g b\n#endheader\n-->\n");
    expect_groups(setup.choices, {{"g", "b"}});
    expect_choices(setup.choices, {{"g", "a", nullptr}, {"g", "b", nullptr}});
}

TEST_F(CatalogueTest, EmptyHeadersLeaveTheListsEmpty) {
    // An #endheader before any directive ends reading, so the later #groups line declares nothing.
    for (const char *header : {"", "#endheader\n#groups g\n", "<a>\n text\n", "<\n<!-\n"}) {
        Load(header);
        EXPECT_TRUE(setup.choices.groups.empty()) << header;
        EXPECT_TRUE(setup.choices.choices.empty()) << header;
    }
}

TEST_F(CatalogueTest, LongDescriptionIsCutAndItsRestReadAsALine) {
    // "#desc a " is 8 bytes and 1015 d's make 1023, with no line end, so "#groups extra" follows
    // on the same file line; the description keeps the d's and the rest is read as a line of its
    // own.
    const std::string head = "#desc a " + std::string(1015, 'd');
    ASSERT_EQ(head.size(), 1023u);
    Load("#groups g\n#cat g a\n" + head + "#groups extra\n");
    EXPECT_EQ(setup.choices.info_of("a"), std::string(1015, 'd'));
    expect_groups(setup.choices, {{"g", nullptr}, {"extra", nullptr}});
}

TEST_F(CatalogueTest, FileOnlyInTheInstallationDirectoryIsReadFromThere) {
    TempDir installed;
    // dir holds no only.conf, so read_game_header has to look in installed.
    setup.places.installation = installed.path().c_str();
    write_file(installed / "only.conf", "#groups there\n");
    setup.settings.config_file = "only.conf";
    ScopedChdir here(dir.path());
    Unfailed(read_game_header(setup));
    setup.places.installation.clear();
    expect_groups(setup.choices, {{"there", nullptr}});
    // The flag records that the file was read from the installation directory.
    EXPECT_TRUE(setup.game_file_installed);
}

} // namespace

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "catalogue_fixture.h"

namespace {

struct GroupRow {
    std::string name;
    const char *setting;
};

struct ChoiceRow {
    std::string group;
    std::string name;
    const char *info;
};

std::vector<GroupRow> groups(catalogue &cat) {
    std::vector<GroupRow> rows;
    for (group *record = &cat.groups; record->name; record = record->next)
        rows.push_back({record->name, record->setting});
    return rows;
}

std::vector<ChoiceRow> choices(catalogue &cat) {
    std::vector<ChoiceRow> rows;
    for (choice_record *record = &cat.cats; record->name; record = record->next)
        rows.push_back({record->group, record->name, record->info});
    return rows;
}

void expect_groups(catalogue &cat, const std::vector<GroupRow> &expected) {
    std::vector<GroupRow> actual = groups(cat);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << "group " << i;
        if (expected[i].setting)
            EXPECT_STREQ(actual[i].setting, expected[i].setting) << "group " << i;
        else
            EXPECT_EQ(actual[i].setting, nullptr) << "group " << i;
    }
}

void expect_choices(catalogue &cat, const std::vector<ChoiceRow> &expected) {
    std::vector<ChoiceRow> actual = choices(cat);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].group, expected[i].group) << "choice " << i;
        EXPECT_EQ(actual[i].name, expected[i].name) << "choice " << i;
        if (expected[i].info)
            EXPECT_STREQ(actual[i].info, expected[i].info) << "choice " << i;
        else
            EXPECT_EQ(actual[i].info, nullptr) << "choice " << i;
    }
}

TEST_F(CatalogueTest, MixedHeaderYieldsTheDeclaredCatalogue) {
    Load(read_file(FIXTURES "/header_mixed.conf"));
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
    EXPECT_FALSE(setup.game_file_installed);
}

TEST_F(CatalogueTest, ChoicesOfOneLineShareOneGroupString) {
    Load("#cat g a b\n#cat g c\n");
    EXPECT_EQ(setup.choices.cats.group, setup.choices.cats.next->group);
    EXPECT_NE(setup.choices.cats.next->group, setup.choices.cats.next->next->group);
}

TEST_F(CatalogueTest, LaterDirectivesOverrideEarlierOnes) {
    Load("#groups g\n#cat g a\n#set g a\n#set g b\n#desc a one\n#desc a two\n");
    EXPECT_STREQ(GetSetting(setup.choices, "g"), "b");
    EXPECT_STREQ(GetInfo(setup.choices, "a"), "two");
}

TEST_F(CatalogueTest, OneLineCommentsAddTheirCloserAsAWord) {
    Load("<!-- #groups g -->\n<!-- #cat g a -->\n<!-- #set g a -->\n<!-- #desc a Text -->\n"
         "<!-- #endheader -->\n#groups late\n");
    expect_groups(setup.choices, {{"g", "a -->"}, {"-->", nullptr}});
    expect_choices(setup.choices, {{"g", "a", "Text -->"}, {"g", "-->", nullptr}});
}

TEST_F(CatalogueTest, HeaderInsideOneCommentReadsAsPlainDirectives) {
    Load("<!--\n#groups g\n#cat g a b\n#set g b\n#endheader\n-->\n");
    expect_groups(setup.choices, {{"g", "b"}});
    expect_choices(setup.choices, {{"g", "a", nullptr}, {"g", "b", nullptr}});
}

TEST_F(CatalogueTest, EmptyHeadersLeaveTheListsEmpty) {
    for (const char *header : {"", "#endheader\n#groups g\n", "<a>\n text\n", "<\n<!-\n"}) {
        Load(header);
        EXPECT_EQ(setup.choices.groups.name, nullptr) << header;
        EXPECT_EQ(setup.choices.cats.name, nullptr) << header;
        ClearCatalogue(setup.choices);
    }
}

TEST_F(CatalogueTest, LongDescriptionIsCutAndItsRestReadAsALine) {
    const std::string head = "#desc a " + std::string(1015, 'd');
    ASSERT_EQ(head.size(), 1023u);
    Load("#groups g\n#cat g a\n" + head + "#groups extra\n");
    EXPECT_EQ(std::string(GetInfo(setup.choices, "a")), std::string(1015, 'd'));
    expect_groups(setup.choices, {{"g", nullptr}, {"extra", nullptr}});
}

TEST_F(CatalogueTest, FileOnlyInTheInstallationDirectoryIsReadFromThere) {
    TempDir installed;
    setup.places.installation = installed.path().c_str();
    write_file(installed / "only.conf", "#groups there\n");
    setup.settings.config_file = "only.conf";
    ScopedChdir here(dir.path());
    Unfailed(LoadConfig(setup));
    setup.places.installation.clear();
    expect_groups(setup.choices, {{"there", nullptr}});
    EXPECT_TRUE(setup.game_file_installed);
}

} // namespace

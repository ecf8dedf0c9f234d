// Headers of many choices load, their lookups keep first-match answers, and a pick
// rewrites the file as it does for a small one.
#include <gtest/gtest.h>
#include <string>

#include "catalogue_fixture.h"
#include "central.h"
#include "general.h"
#include "large_game_file.h"
#include "switch_passes.h"
#include "switcher.h"

namespace {

template <typename Record> int count(Record *head) {
    int records = 0;
    for (Record *record = head; record->name; record = record->next) ++records;
    return records;
}

TEST_F(CatalogueTest, LargeHeadersLoadAndSwitchAChoice) {
    for (int choices : {100, 1000, 10000}) {
        SCOPED_TRACE(choices);
        Load(large_game_file(choices));
        setup.settings.temp_file = dir / "game.temp";
        ASSERT_EQ(count(&setup.choices.cats), choices);
        ASSERT_EQ(count(&setup.choices.groups), choices / 10);
        const int last_group = choices / 10 - 1;
        const std::string last = choice_name(choices - 1);
        EXPECT_EQ(std::string(GetInfo(setup.choices, last.c_str())),
                  "Settings for " + last + ", described at some length");

        // The pick as the menu makes it: from the group's first choice to its second.
        group *record = GetGroupStruct(setup.choices, group_name(last_group).c_str());
        choice_record *current =
            GetCatStruct(setup.choices, GetSetting(setup.choices, record->name));
        choice_record *picked =
            GetCatStruct(setup.choices, choice_name(last_group * 10 + 1).c_str());
        ASSERT_EQ(current, GetCatStruct(setup.choices, choice_name(last_group * 10).c_str()));
        Unfailed(StoreText(record->setting, picked->name));
        Unfailed(DisableSetting(setup, current->name, record->name));
        Unfailed(EnableSetting(setup, picked->name, record->name));
        EXPECT_EQ(read_file(dir / "game.conf"), large_game_file(choices, last_group * 10 + 1));
        ClearCatalogue(setup.choices);
    }
}

TEST_F(CatalogueTest, LookupsSeeRecordsAppendedAfterAnEarlierLookup) {
    Load("#groups g\n#cat g a\n");
    ASSERT_EQ(GetCatStruct(setup.choices, "b"), nullptr);
    ASSERT_EQ(GetGroupStruct(setup.choices, "h"), nullptr);
    choice_record *a = GetCatStruct(setup.choices, "a");
    group *g = GetGroupStruct(setup.choices, "g");
    Load("#groups h g\n#cat h b a\n");
    ASSERT_NE(GetCatStruct(setup.choices, "b"), nullptr);
    EXPECT_STREQ(GetCatStruct(setup.choices, "b")->group, "h");
    ASSERT_NE(GetGroupStruct(setup.choices, "h"), nullptr);
    EXPECT_EQ(GetCatStruct(setup.choices, "a"), a) << "the first record of a name still wins";
    EXPECT_EQ(GetGroupStruct(setup.choices, "g"), g);
}

TEST_F(CatalogueTest, RefilledListsAreLookedUpAfresh) {
    Load("#groups g\n#cat g a\n#desc a old\n");
    ASSERT_STREQ(GetInfo(setup.choices, "a"), "old");
    ClearCatalogue(setup.choices);
    EXPECT_EQ(GetCatStruct(setup.choices, "a"), nullptr);
    EXPECT_EQ(GetGroupStruct(setup.choices, "g"), nullptr);
    Load("#groups h\n#cat h a\n#desc a new\n");
    EXPECT_STREQ(GetInfo(setup.choices, "a"), "new");
    EXPECT_STREQ(GetCatStruct(setup.choices, "a")->group, "h");
}

} // namespace

#include <gtest/gtest.h>
#include <string>

#include "catalogue_fixture.h"
#include "central.h"
#include "live_blocks.h"
#include "test_support.h"

namespace {

TEST_F(CatalogueTest, EmptyListsFindNothing) {
    const char *name = "x";
    EXPECT_EQ(GetSetting(setup.choices, "g"), nullptr);
    EXPECT_EQ(GetCatStruct(setup.choices, "x"), nullptr);
    EXPECT_EQ(GetGroupStruct(setup.choices, "g"), nullptr);
    EXPECT_EQ(GetInfo(setup.choices, name), name);
    Unfailed(SetGroup(setup.choices, "g", "x"));
    Unfailed(SetInfo(setup.choices, "x", "text"));
    EXPECT_EQ(setup.choices.groups.name, nullptr);
    EXPECT_EQ(setup.choices.cats.name, nullptr);
}

TEST_F(CatalogueTest, GetInfoFallsBackToTheVeryArgument) {
    Load("#groups g\n#cat g plain described empty\n#desc described Text here\n#desc empty\n");
    const char *plain = "plain";
    const char *unknown = "unknown";
    EXPECT_EQ(GetInfo(setup.choices, plain), plain);
    EXPECT_EQ(GetInfo(setup.choices, unknown), unknown);
    EXPECT_STREQ(GetInfo(setup.choices, "described"), "Text here");
    EXPECT_STREQ(GetInfo(setup.choices, "empty"), "");
}

TEST_F(CatalogueTest, SettingsAreCopiedAndReplaced) {
    Load("#groups g\n");
    std::string value = "first";
    Unfailed(SetGroup(setup.choices, "g", value.c_str()));
    value = "changed";
    EXPECT_STREQ(GetSetting(setup.choices, "g"), "first");
    Unfailed(SetGroup(setup.choices, "g", "second"));
    EXPECT_STREQ(GetSetting(setup.choices, "g"), "second");
    EXPECT_EQ(GetSetting(setup.choices, "h"), nullptr);
}

TEST_F(CatalogueTest, DeclaredGroupWithoutSetHasNoSetting) {
    Load("#groups g h\n#set h x\n");
    EXPECT_EQ(GetSetting(setup.choices, "g"), nullptr);
    EXPECT_NE(GetGroupStruct(setup.choices, "g"), nullptr);
}

TEST_F(CatalogueTest, FirstRecordOfANameWinsAcrossGroups) {
    Load("#groups A B\n#cat A x y\n#cat B x z\n#desc x first\n");
    choice_record *first = GetCatStruct(setup.choices, "x");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->group, "A");
    EXPECT_STREQ(first->info, "first");
    choice_record *b_x = setup.choices.cats.next->next; // A's x, A's y, then B's x
    EXPECT_STREQ(b_x->name, "x");
    EXPECT_STREQ(b_x->group, "B");
    EXPECT_EQ(b_x->info, nullptr);
    EXPECT_STREQ(GetInfo(setup.choices, "x"), "first");
}

TEST_F(CatalogueTest, SecondGroupOfANameIsNeverReached) {
    Load("#groups g g\n#set g v\n");
    EXPECT_STREQ(setup.choices.groups.setting, "v");
    EXPECT_EQ(setup.choices.groups.next->setting, nullptr);
    EXPECT_EQ(GetGroupStruct(setup.choices, "g"), &setup.choices.groups);
}

TEST_F(CatalogueTest, LookupsNeverReturnTheTrailingRecord) {
    Load("#groups  g\n#cat g  x\n");
    // The double spaces make records whose name is the empty text.
    group *empty_group = GetGroupStruct(setup.choices, "");
    ASSERT_NE(empty_group, nullptr);
    EXPECT_NE(empty_group->name, nullptr);
    choice_record *empty_choice = GetCatStruct(setup.choices, "");
    ASSERT_NE(empty_choice, nullptr);
    EXPECT_NE(empty_choice->name, nullptr);
    EXPECT_EQ(GetCatStruct(setup.choices, "y"), nullptr);
}

// The set line and the choice that the game reads are kept apart: reading the blocks gives
// each group its current choice and leaves the set line's value as the header gave it.
TEST_F(CatalogueTest, CurrentChoiceIsKeptApartFromTheSetLine) {
    Load("#groups G H\n#cat G A B\n#cat H C\n#set G B\n#set H C\n"
         "<!-- #A -->\na\n<!-- #end -->\n<!-- #B\nb\n#end -->\n");
    EXPECT_EQ(GetCurrent(setup.choices, "G"), nullptr);
    Unfailed(ReadCurrentChoices(setup));
    EXPECT_STREQ(GetSetting(setup.choices, "G"), "B");
    EXPECT_STREQ(GetCurrent(setup.choices, "G"), "A");
    EXPECT_STREQ(GetSetting(setup.choices, "H"), "C");
    EXPECT_STREQ(GetCurrent(setup.choices, "H"), "C");
}

TEST_F(CatalogueTest, StoreTextCopiesOrReleases) {
    char *field = nullptr;
    std::string text = "first";
    Unfailed(StoreText(field, text.c_str()));
    text = "changed";
    EXPECT_STREQ(field, "first");
    Unfailed(StoreText(field, nullptr));
    EXPECT_EQ(field, nullptr);
}

// A catalogue handed over to another value keeps its lookups, and the one it came from
// is empty: the window takes a catalogue read anew this way.
TEST_F(CatalogueTest, MovedCatalogueKeepsItsLookups) {
    Load("#groups G\n#cat G A B\n#desc B text\n");
    ASSERT_NE(GetCatStruct(setup.choices, "A"), nullptr); // the index is filled
    catalogue moved = std::move(setup.choices);
    EXPECT_EQ(GetGroupStruct(moved, "G"), &moved.groups);
    EXPECT_EQ(GetCatStruct(moved, "A"), &moved.cats);
    EXPECT_STREQ(GetInfo(moved, "B"), "text");
    EXPECT_EQ(GetGroupStruct(setup.choices, "G"), nullptr);
    EXPECT_EQ(GetCatStruct(setup.choices, "A"), nullptr);
    catalogue other;
    other = std::move(moved);
    EXPECT_EQ(GetCatStruct(other, "A"), &other.cats);
    EXPECT_EQ(GetCatStruct(moved, "A"), nullptr);
}

} // namespace

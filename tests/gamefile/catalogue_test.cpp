#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "game_setup.h"
#include "live_blocks.h"
#include "single_group_reads.h"
#include "test_support.h"

namespace {

TEST_F(CatalogueTest, EmptyListsFindNothing) {
    const catalogue &cat = setup.choices;
    EXPECT_EQ(cat.find_group("g"), nullptr);
    EXPECT_EQ(cat.find_choice("x"), nullptr);
    EXPECT_EQ(cat.group_choice("g", "x"), nullptr);
    EXPECT_EQ(cat.info_of("x"), "x");
    EXPECT_TRUE(choices_by_group(cat).empty());
}

TEST_F(CatalogueTest, InfoFallsBackToTheName) {
    Load("#groups g\n#cat g plain described empty\n#desc described Text here\n#desc empty\n");
    EXPECT_EQ(setup.choices.info_of("plain"), "plain");
    EXPECT_EQ(setup.choices.info_of("unknown"), "unknown");
    EXPECT_EQ(setup.choices.info_of("described"), "Text here");
    // An empty description is one: it is not the name.
    EXPECT_EQ(setup.choices.info_of("empty"), "");
}

TEST_F(CatalogueTest, SetLinesGiveTheLastValueOfADeclaredGroup) {
    Load("#set g early\n#groups g h\n#set g first\n#set g second\n#set other x\n");
    ASSERT_NE(setup.choices.find_group("g"), nullptr);
    EXPECT_EQ(setup.choices.find_group("g")->setting, "second");
    EXPECT_EQ(setup.choices.find_group("other"), nullptr);
}

TEST_F(CatalogueTest, DeclaredGroupWithoutSetHasNoSetting) {
    Load("#groups g h\n#set h x\n");
    const group *g = setup.choices.find_group("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->setting, std::nullopt);
    EXPECT_EQ(g->current, std::nullopt);
    EXPECT_EQ(setup.choices.find_group("h")->setting, "x");
}

TEST_F(CatalogueTest, FirstRecordOfANameWinsAcrossGroups) {
    Load("#groups A B\n#cat A x y\n#cat B x z\n#desc x first\n");
    const catalogue &cat = setup.choices;
    const choice_record *first = cat.find_choice("x");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, &cat.choices[0]);
    EXPECT_EQ(first->group, "A");
    EXPECT_EQ(first->info, "first");
    const choice_record &b_x = cat.choices[2]; // A's x, A's y, then B's x
    EXPECT_EQ(b_x.name, "x");
    EXPECT_EQ(b_x.group, "B");
    EXPECT_EQ(b_x.info, std::nullopt);
    EXPECT_EQ(cat.info_of("x"), "first");
    // The group's own lookup finds each group's record.
    EXPECT_EQ(cat.group_choice("B", "x"), &b_x);
    EXPECT_EQ(cat.group_choice("A", "x"), first);
    EXPECT_EQ(cat.group_choice("B", "y"), nullptr);
}

TEST_F(CatalogueTest, SecondGroupOfANameIsNeverReached) {
    Load("#groups g g\n#set g v\n");
    ASSERT_EQ(setup.choices.groups.size(), 2u);
    EXPECT_EQ(setup.choices.groups[0].setting, "v");
    EXPECT_EQ(setup.choices.groups[1].setting, std::nullopt);
    EXPECT_EQ(setup.choices.find_group("g"), &setup.choices.groups[0]);
}

TEST_F(CatalogueTest, EmptyNamesAreRecordsOfTheirOwn) {
    Load("#groups  g\n#cat g  x\n");
    // The double spaces make records whose name is the empty text.
    const group *empty_group = setup.choices.find_group("");
    ASSERT_NE(empty_group, nullptr);
    EXPECT_EQ(empty_group, &setup.choices.groups[0]);
    const choice_record *empty_choice = setup.choices.find_choice("");
    ASSERT_NE(empty_choice, nullptr);
    EXPECT_EQ(empty_choice->group, "g");
    EXPECT_EQ(setup.choices.find_choice("y"), nullptr);
}

TEST_F(CatalogueTest, ChoicesByGroupKeepHeaderOrder) {
    Load("#groups A B\n#cat B z\n#cat A y x\n#cat B w\n#cat A y\n");
    auto by_group = choices_by_group(setup.choices);
    EXPECT_EQ(by_group["A"], (std::vector<std::string>{"y", "x", "y"}));
    EXPECT_EQ(by_group["B"], (std::vector<std::string>{"z", "w"}));
    EXPECT_EQ(by_group.count("C"), 0u);
}

// The set line and the choice that the game reads are kept apart: reading the blocks gives
// each group its current choice and leaves the set line's value as the header gave it.
TEST_F(CatalogueTest, CurrentChoiceIsKeptApartFromTheSetLine) {
    Load("#groups G H\n#cat G A B\n#cat H C\n#set G B\n#set H C\n"
         "<!-- #A -->\na\n<!-- #end -->\n<!-- #B\nb\n#end -->\n");
    const group &G = *setup.choices.find_group("G"), &H = *setup.choices.find_group("H");
    EXPECT_EQ(G.current, std::nullopt);
    Unfailed(read_current_choices(setup));
    EXPECT_EQ(G.setting, "B");
    EXPECT_EQ(G.current, "A");
    EXPECT_EQ(H.setting, "C");
    EXPECT_EQ(H.current, "C");
}

// A catalogue handed over to another value keeps its lookups: the window takes a catalogue
// read anew this way. Reading a header again makes a new catalogue, with its own first
// records, where adding to the old one would keep the old records first.
TEST_F(CatalogueTest, MovedCatalogueKeepsItsLookups) {
    Load("#groups G\n#cat G A B\n#desc B text\n");
    catalogue moved = std::move(setup.choices);
    EXPECT_EQ(moved.find_group("G"), &moved.groups[0]);
    EXPECT_EQ(moved.find_choice("A"), &moved.choices[0]);
    EXPECT_EQ(moved.info_of("B"), "text");
    catalogue other;
    other = std::move(moved);
    EXPECT_EQ(other.find_choice("A"), &other.choices[0]);
    EXPECT_EQ(other.find_choice("B"), &other.choices[1]);
}

TEST_F(CatalogueTest, ReadingAgainReplacesTheCatalogue) {
    Load("#groups g\n#cat g a\n#desc a old\n");
    ASSERT_EQ(setup.choices.info_of("a"), "old");
    Load("#groups h\n#cat h a b\n#desc a new\n");
    EXPECT_EQ(setup.choices.find_group("g"), nullptr);
    ASSERT_EQ(setup.choices.groups.size(), 1u);
    ASSERT_EQ(setup.choices.choices.size(), 2u);
    EXPECT_EQ(setup.choices.info_of("a"), "new");
    EXPECT_EQ(setup.choices.find_choice("a")->group, "h");
}

} // namespace

// Headers of many choices load, their lookups keep first-match answers, and a pick
// rewrites the file as it does for a small one.
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "catalogue_fixture.h"
#include "game_setup.h"
#include "large_game_file.h"
#include "switch_passes.h"
#include "switcher.h"

namespace {

// For 100, 1000 and 10000 choices, loads the generated file, expects one group per ten choices,
// then makes the menu's pick in the last group and compares the whole file with what the generator
// writes for that pick. For 100 choices: 10 groups, last_group 9, the current choice is
// choice_name(90) and the pick is choice_name(91).
TEST_F(CatalogueTest, LargeHeadersLoadAndSwitchAChoice) {
    for (int choices : {100, 1000, 10000}) {
        SCOPED_TRACE(choices);
        Load(large_game_file(choices));
        setup.settings.temp_file = dir / "game.temp";
        catalogue &cat = setup.choices;
        ASSERT_EQ(cat.choices.size(), static_cast<size_t>(choices));
        ASSERT_EQ(cat.groups.size(), static_cast<size_t>(choices / 10));
        // A group's choices run from ten times its index; the last group's first choice is the
        // group's current setting.
        const int last_group = choices / 10 - 1;
        const std::string last = choice_name(choices - 1);
        EXPECT_EQ(cat.info_of(last), "Settings for " + last + ", described at some length");

        // The pick as the menu makes it: from the group's first choice to its second.
        group *record = cat.find_group(group_name(last_group));
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->setting);
        const choice_record *current = cat.find_choice(*record->setting);
        const choice_record *picked = cat.find_choice(choice_name(last_group * 10 + 1));
        ASSERT_NE(picked, nullptr);
        ASSERT_EQ(current, cat.find_choice(choice_name(last_group * 10)));
        // Memory takes the new setting before the two passes run, as the menu does it.
        record->setting = picked->name;
        // Local copies, because the passes take writable char pointers, which data() of a
        // non-const string gives.
        std::string off = current->name, on = picked->name, in = record->name;
        // The old choice is switched off before the new one is switched on.
        Unfailed(disable_choice(setup, off.data(), in.data()));
        Unfailed(enable_choice(setup, on.data(), in.data()));
        EXPECT_EQ(read_file(dir / "game.conf"), large_game_file(choices, last_group * 10 + 1));
    }
}

TEST_F(CatalogueTest, LookupsFindTheFirstRecordOfANameLaterInTheHeader) {
    // Choice a is listed in both g and h, so choices holds a, b, a in that order, and the later
    // "#desc a" has two records of that name to choose from.
    Load("#groups g\n#cat g a\n#groups h g\n#cat h b a\n#desc a first\n");
    const catalogue &cat = setup.choices;
    ASSERT_NE(cat.find_choice("b"), nullptr);
    EXPECT_EQ(cat.find_choice("b")->group, "h");
    ASSERT_NE(cat.find_group("h"), nullptr);
    EXPECT_EQ(cat.find_choice("a"), &cat.choices[0]) << "the first record of a name still wins";
    EXPECT_EQ(cat.find_group("g"), &cat.groups[0]);
    EXPECT_EQ(cat.choices[2].info, std::nullopt) << "the description went to the first a";
}

// A second Load replaces the whole catalogue: group g, the old description and a's old group are
// all gone.
TEST_F(CatalogueTest, HeaderReadAgainIsLookedUpAfresh) {
    Load("#groups g\n#cat g a\n#desc a old\n");
    ASSERT_EQ(setup.choices.info_of("a"), "old");
    Load("#groups h\n#cat h a\n#desc a new\n");
    EXPECT_EQ(setup.choices.find_group("g"), nullptr);
    EXPECT_EQ(setup.choices.info_of("a"), "new");
    EXPECT_EQ(setup.choices.find_choice("a")->group, "h");
}

} // namespace

// The escapes of names in profiles, --set and --list: each form read back gives the name's
// exact bytes, names that need no escape are written as they always were, and the texts
// written before there were escapes read as they did.
#include <gtest/gtest.h>
#include <string>

#include "name_escapes.h"

namespace {

TEST(NameEscapesTest, EachFormEscapesOnlyWhatWouldCutOrHideTheName) {
    const struct {
        std::string name, group, choice, list;
    } cases[] = {
        {"Detail", "Detail", "Detail", "Detail"},
        {"r1024", "r1024", "r1024", "r1024"},
        {"Qualit\xc3\xa4t", "Qualit\xc3\xa4t", "Qualit\xc3\xa4t", "Qualit\xc3\xa4t"},
        {"#Player1", "\\#Player1", "#Player1", "#Player1"},
        {"a#b", "a#b", "a#b", "a#b"},
        {"Mode=Fast", "Mode\\=Fast", "Mode=Fast", "Mode=Fast"},
        {"Tab\tbed", "Tab\\tbed", "Tab\\tbed", "Tab\\tbed"},
        {"back\\slash", "back\\\\slash", "back\\\\slash", "back\\\\slash"},
        {"a\nb\rc", "a\\nb\\rc", "a\\nb\\rc", "a\\nb\rc"},
        {"Gr\xe9", "Gr\\xE9", "Gr\\xE9", "Gr\xe9"},
        {"\xc3", "\\xC3", "\\xC3", "\xc3"},
        {"bell\x07", "bell\\x07", "bell\\x07", "bell\x07"},
        {" padded ", "\\x20padded\\x20", "\\x20padded\\x20", " padded "},
        {"in between", "in between", "in between", "in between"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profile_form(c.name, name_role::group), c.group);
        EXPECT_EQ(profile_form(c.name, name_role::choice), c.choice);
        EXPECT_EQ(list_form(c.name), c.list);
        EXPECT_EQ(unescaped(c.group), c.name);
        EXPECT_EQ(unescaped(c.choice), c.name);
        // A line of the profile splits where the group ends, whatever either name holds.
        std::string line = c.group + "=" + c.choice;
        EXPECT_EQ(split_point(line), c.group.size());
    }
}

// Every byte but NUL, alone and between others, in either place of a line.
TEST(NameEscapesTest, EveryByteSurvivesTheProfileForm) {
    for (int byte = 1; byte < 256; ++byte) {
        for (const std::string &name :
             {std::string(1, char(byte)), "a" + std::string(1, char(byte)) + "b"}) {
            SCOPED_TRACE(byte);
            std::string line =
                profile_form(name, name_role::group) + "=" + profile_form(name, name_role::choice);
            size_t equals = split_point(line);
            ASSERT_NE(equals, std::string::npos);
            EXPECT_EQ(unescaped(line.substr(0, equals)), name);
            EXPECT_EQ(unescaped(line.substr(equals + 1)), name);
        }
    }
}

TEST(NameEscapesTest, ABackslashThatStartsNoEscapeStays) {
    const struct {
        std::string text, name;
    } cases[] = {
        {"a\\b", "a\\b"},     {"C:\\games\\", "C:\\games\\"},
        {"\\", "\\"},         {"\\x4", "\\x4"},
        {"\\xZZ", "\\xZZ"},   {"\\x00", "\\x00"},
        {"\\x41\\x62", "Ab"}, {"\\xe9", "\xe9"},
        {"\\\\t", "\\t"},     {"\\#\\=", "#="},
        {"t\\", "t\\"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unescaped(c.text), c.name);
    }
}

TEST(NameEscapesTest, SplitPointIsTheFirstUnescapedEquals) {
    const struct {
        std::string text;
        size_t at;
    } cases[] = {
        {"Sound=off", 5},
        {"A=b=c", 1},
        {"Mode\\=Fast=on", 10},
        {"a\\\\=b", 3},
        {"\\==x", 2},
        {"Sound", std::string::npos},
        {"a\\=b", std::string::npos},
        {"=x", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_point(c.text), c.at);
    }
}

TEST(NameEscapesTest, ShownTextMakesEveryByteVisibleAndIsCut) {
    const struct {
        std::string text;
        size_t most;
        std::string shown;
    } cases[] = {
        {"loud", 60, "loud"},
        {"a\\b", 60, "a\\b"},
        {std::string("Detail=high\0junk", 16), 60, "Detail=high\\0junk"},
        {"a\rb\tc\x1b[31m", 60, "a\\rb\\tc\\x1B[31m"},
        {"\xff\xfe"
         "D",
         60, "\\xFF\\xFED"},
        {"abcdef", 3, "abc…"},
        {"abc", 3, "abc"},
        // A character or an escape is never cut in two.
        {"\xc3\xa4\xc3\xa4\xc3\xa4", 2, "\xc3\xa4\xc3\xa4…"},
        {"\t\t\t", 2, "\\t\\t…"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(shown(c.text, c.most), c.shown);
    }
}

} // namespace

// Access keys of the window's labels: the mnemonic text that each label gets.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "access_keys.h"

namespace {

// What the toolkit shows of a mnemonic text: "__" is a "_", a single "_" marks the key.
std::string Shown(const std::string &marked) {
    std::string shown;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] == '_' && i + 1 < marked.size()) ++i;
        shown += marked[i];
    }
    return shown;
}

TEST(WithAccessKey, EachLabelTakesAFreeKeyAndShowsItsTextUnchanged) {
    const struct {
        std::vector<std::string> texts;
        std::vector<std::string> marked; // with the buttons' keys r and x taken first
    } cases[] = {
        // A word's first letter first, else any free letter or digit, whatever its case.
        {{"Video", "Sound", "Shadows", "video", "Resolution"},
         {"_Video", "_Sound", "S_hadows", "v_ideo", "R_esolution"}},
        {{"Frame rate", "Frame time", "Fog"}, {"_Frame rate", "Frame _time", "F_og"}},
        // Underscores are doubled, so that they show; one may start a word.
        {{"group_one", "group_two"}, {"_group__one", "group___two"}},
        // Letters beyond ASCII and digits give keys too.
        {{"\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "3D"},
         {"_\xc3\x89t\xc3\xa9", "\xc3\xa9_t\xc3\xa9", "_3D"}},
        // Without a free letter or digit, no key.
        {{"rx", "-- r --", ""}, {"rx", "-- r --", ""}},
    };
    for (const auto &c : cases) {
        taken_keys taken = {'r', 'x'};
        for (size_t i = 0; i < c.texts.size(); ++i) {
            SCOPED_TRACE(c.texts[i]);
            std::string marked = with_access_key(c.texts[i], taken);
            EXPECT_EQ(marked, c.marked[i]);
            EXPECT_EQ(Shown(marked), c.texts[i]);
        }
    }
}

} // namespace

namespace {

// A translated button's label gives the key its "_" marks, which the groups' labels then
// leave to it.
TEST(TakeAccessKeyOf, TakesTheMarkedKeyOnly) {
    const struct {
        const char *marked;
        taken_keys taken;
    } cases[] = {
        {"Save Settings and E_xit", {'x'}},
        {"Einstellungen speichern und _beenden", {'b'}},
        // Keys of any script, lower-cased: Alt+Shift+key is Alt+key.
        {"_\xc3\x9c"
         "bernehmen",
         {0xfc}},
        // "__" shows an underscore; the key is the first single mark.
        {"a__b _Quit", {'q'}},
        {"no mark", {}},
        {"trailing _", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.marked);
        taken_keys taken;
        take_access_key_of(c.marked, taken);
        EXPECT_EQ(taken, c.taken);
    }
}

} // namespace

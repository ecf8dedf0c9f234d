// Whole passes of the setting switcher over small files: what each kind of line becomes
// in either form, and that the fast pass agrees with the line-by-line rewriting.
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "block_lines.h"
#include "game_setup.h"
#include "header_reader.h"
#include "large_game_file.h"
#include "pick.h"
#include "settings.h"
#include "single_group_reads.h"
#include "switch_passes.h"
#include "switcher.h"
#include "test_support.h"
#include "text_form.h"

namespace {

using namespace std::string_literals;

// Pass forms given as switch_choice_blocks' setting: 1 writes the choice's blocks commented out, 2
// writes them live.
const int COMMENTED = 1;
const int LIVE = 2;

// Fixture whose target and temporary file sit in a fresh directory. Each pass must leave the same
// text in both.
class SwitcherTest : public ::testing::Test {
  public:
    game_setup setup;
    // SetUp points the settings at the directory's files before each test body runs.
    void SetUp() override {
        setup.settings.config_file = target;
        setup.settings.temp_file = temp;
    }
    // One pass over `text`; returns the target's new text, which the temporary file
    // must hold as well.
    std::string Pass(const std::string &text, int setting, const char *name,
                     const char *group = "G") {
        write_file(target, text);
        return Pass(setting, name, group);
    }
    // switch_choice_blocks takes writable char pointers, hence the const_casts. Unfailed fails the
    // test on an error result.
    std::string Pass(int setting, const char *name, const char *group) {
        Unfailed(switch_choice_blocks(setup, setting, const_cast<char *>(name),
                                      const_cast<char *>(group)));
        std::string result = read_file(target);
        EXPECT_EQ(read_file(temp), result);
        return result;
    }

    // dir is declared before target and temp because both are initialized from it, and members are
    // initialized in declaration order.
    TempDir dir;
    std::string target = dir / "game.conf";
    std::string temp = dir / "config.temp";
};

struct PassCase {
    const char *what;
    std::string before;
    int setting;
    const char *name;
    std::string after;
};

// Declared here so that the tests above can call it; it is defined after them.
void RunCases(SwitcherTest &test, const std::vector<PassCase> &cases);

// Lines that the pass must not touch. Names are matched as whole words with their case: "#AB" and
// "#a" do not open A's block, and neither does a keyword such as "#groups". A word beginning with
// "<" ends the names, so the A after "<x" selects nothing. The CR-LF case shows that markers go
// before the "\r", and that a last line without a line end gets none.
TEST_F(SwitcherTest, LinesOutsideBlocksAreCopiedAsTheyStand) {
    RunCases(*this,
             {
                 {"plain text, doubled hash, blank lines", "text  \n##A x\n\n   \n\tx\t\n",
                  COMMENTED, "A", "text  \n##A x\n\n   \n\tx\t\n"},
                 {"CR-LF line ends and trailing blanks", "<a>\r\n#A\r\nbody \r\n#end\r\n",
                  COMMENTED, "A", "<a>\r\n<!-- #A\r\nbody \r\n#end -->\r\n"},
                 {"last line without a line end", "x\n#end", COMMENTED, "A", "x\n#end"},
                 {"last line of blanks without a line end", "x\n  ", COMMENTED, "A", "x\n  "},
                 {"empty file", "", LIVE, "A", ""},
                 {"end lines outside a rewritten block", "#end\n<!-- #end -->\n#end -->\n",
                  COMMENTED, "A", "#end\n<!-- #end -->\n#end -->\n"},
                 {"a keyword as choice name", "#groups A\nx\n#end\n", COMMENTED, "groups",
                  "#groups A\nx\n#end\n"},
                 {"prefix and case of a name", "#AB\n#a\nx\n#end\n", COMMENTED, "A",
                  "#AB\n#a\nx\n#end\n"},
                 {"name after a word that begins with <", "#B <x A\nx\n#end\n", COMMENTED, "A",
                  "#B <x A\nx\n#end\n"},
                 {"another choice's block", "<!-- #B -->\nb\n<!-- #end -->\n", COMMENTED, "A",
                  "<!-- #B -->\nb\n<!-- #end -->\n"},
             });
}

// Each case is one form applied to one kind of block. An opening block of A runs to the next end
// line. Without one, every opening line inside it takes the pass form, #B and #C included, until
// an end line or the end of the file. Header keyword lines and another group's set line inside a
// block are copied unchanged.
TEST_F(SwitcherTest, BlocksOfTheChoiceAreWrittenInThePassForm) {
    RunCases(
        *this,
        {
            {"bare block commented out", "#A\nbody\n#end\n", COMMENTED, "A",
             "<!-- #A\nbody\n#end -->\n"},
            {"bare block made live", "#A\nbody\n#end\n", LIVE, "A",
             "<!-- #A -->\nbody\n<!-- #end -->\n"},
            {"live block commented out", "<!-- #A -->\nbody\n<!-- #end -->\n", COMMENTED, "A",
             "<!-- #A\nbody\n#end -->\n"},
            {"commented block made live", "<!-- #A\nbody\n#end -->\n", LIVE, "A",
             "<!-- #A -->\nbody\n<!-- #end -->\n"},
            {"live block stays live", "<!-- #A -->\nbody\n<!-- #end -->\n", LIVE, "A",
             "<!-- #A -->\nbody\n<!-- #end -->\n"},
            {"commented block stays commented", "<!-- #A\nbody\n#end -->\n", COMMENTED, "A",
             "<!-- #A\nbody\n#end -->\n"},
            {"what follows the end line's closer stays after it",
             "#A\nx\n<!-- #end --> <a f=\"1\"/>\n", COMMENTED, "A",
             "<!-- #A\nx\n#end --> <a f=\"1\"/>\n"},
            {"several choices, the first", "#A B C\nx\n#end\n", LIVE, "A",
             "<!-- #A B C -->\nx\n<!-- #end -->\n"},
            {"several choices, a later one", "#B A C\nx\n#end\n", COMMENTED, "C",
             "<!-- #B A C\nx\n#end -->\n"},
            {"two blocks of the choice", "#A\n1\n#end\n#B\n2\n#end\n#C A\n3\n#end\n", COMMENTED,
             "A", "<!-- #A\n1\n#end -->\n#B\n2\n#end\n<!-- #C A\n3\n#end -->\n"},
            {"missing end line runs to the next one", "#A\n#B\nx\n#C\ny\n#end\n#D\n", COMMENTED,
             "A", "<!-- #A\n<!-- #B\nx\n<!-- #C\ny\n#end -->\n#D\n"},
            {"no end line at all", "#A\nx\n#B\n", LIVE, "A", "<!-- #A -->\nx\n<!-- #B -->\n"},
            {"header keyword lines inside a block",
             "#A\n#groups G\n#cat G A B\n#desc A d\n#endheader\n#set H x\n#end\n", COMMENTED, "A",
             "<!-- #A\n#groups G\n#cat G A B\n#desc A d\n#endheader\n#set H x\n#end -->\n"},
        });
}

// Text before the opener stays outside the comment. Text after a closer would fall inside the
// comment when the opening line is commented, so that line is kept as it stands while the rest of
// the block is still rewritten. Only "-->" ends the words: "-x>" and "a-b>c" are part of them. A
// word moved inside the markers also counts as a name, so picking "note" selects the block.
TEST_F(SwitcherTest, TextAroundTheMarkersOfAnOpeningLine) {
    RunCases(*this, {
                        {"text before the opener, commented", "  <!-- #A -->\nx\n<!-- #end -->\n",
                         COMMENTED, "A", "  <!-- #A\nx\n#end -->\n"},
                        {"text before the opener, live", "pre<!-- #A\nx\n#end -->\n", LIVE, "A",
                         "pre<!-- #A -->\nx\n<!-- #end -->\n"},
                        {"text after the closer would go into the comment: the line stays",
                         "<!-- #A --> note\nx\n<!-- #end -->\n", COMMENTED, "A",
                         "<!-- #A --> note\nx\n#end -->\n"},
                        {"text inside stays before the closer", "<!-- #A note\nx\n#end -->\n", LIVE,
                         "A", "<!-- #A note -->\nx\n<!-- #end -->\n"},
                        {"text moved inside names a choice", "<!-- #A note\nx\n#end -->\n", LIVE,
                         "note", "<!-- #A note -->\nx\n<!-- #end -->\n"},
                        {"only --> closes the words", "#A a-b>c\nx\n#end\n", COMMENTED, "A",
                         "<!-- #A a-b>c\nx\n#end -->\n"},
                        {"no byte of the words drops out", "#A b -x> tail\nx\n#end\n", LIVE, "A",
                         "<!-- #A b -x> tail -->\nx\n<!-- #end -->\n"},
                    });
}

// Only G's set lines change. Disabling writes "none", enabling writes the name, and any extra
// words after the value are dropped. The header-reader cases list the shapes that are not G's set
// line: text or blanks before the opener, an opener without a following blank, a tab or closer
// joined to the group name. In "inside a rewritten block", the pass is for B, so A's block is left
// alone and only the value changes.
TEST_F(SwitcherTest, SetLinesOfTheGroupChangeOnlyTheirValue) {
    RunCases(
        *this,
        {
            {"disable", "#set G A\n#set H A\n", COMMENTED, "A", "#set G none\n#set H A\n"},
            {"enable", "#set G none\n#set H A\n", LIVE, "B", "#set G B\n#set H A\n"},
            {"markers, text after them and extra words", "<!-- #set G A extra --> post \n", LIVE,
             "B", "<!-- #set G B --> post \n"},
            {"any four bytes after a <, as the header reader passes over", "<abc #set G A\n", LIVE,
             "B", "<abc #set G B\n"},
            {"an empty choice keeps the space after the name", "#set G A\n<!-- #set G A-->\n", LIVE,
             "", "#set G \n<!-- #set G -->\n"},
            {"an empty choice again", "#set G \n<!-- #set G -->\n", LIVE, "",
             "#set G \n<!-- #set G -->\n"},
            {"group without a choice", "#set G\n", COMMENTED, "A", "#set G none\n"},
            {"inside a rewritten block", "#A\n#set G A\n#end\n", LIVE, "B", "#A\n#set G B\n#end\n"},
            {"no group word, two blanks, a leading blank", "#set\n#set  G A\n #set G A\n",
             COMMENTED, "A", "#set\n#set  G A\n #set G A\n"},
            // The header reader reads none of these as the set line of G.
            {"text before the opener, an opener without a blank after it",
             "pre <!-- #set G A -->\n  <!-- #set G A -->\n<!--#set G A-->\n", LIVE, "B",
             "pre <!-- #set G A -->\n  <!-- #set G A -->\n<!--#set G A-->\n"},
            {"a tab after the name belongs to it", "#set G\t\n#set G\tA\n<!-- #set G\t-->\n", LIVE,
             "B", "#set G\t\n#set G\tA\n<!-- #set G\t-->\n"},
            {"a closer right after the name belongs to it", "<!-- #set G--> A\n", LIVE, "B",
             "<!-- #set G--> A\n"},
        });
}

// Lines far longer than a single read must come back byte for byte, including an opening line
// whose matching name lies 1500 bytes in.
TEST_F(SwitcherTest, LongLinesComeBackWhole) {
    std::string plain(3000, 'x');
    std::string opening = "#B " + std::string(1500, 'y') + " A";
    std::string exact(1023, 'z');
    RunCases(*this,
             {
                 {"plain line", plain + "   \n", COMMENTED, "A", plain + "   \n"},
                 {"opening line naming the choice far in", opening + "\nx\n#end\n", COMMENTED, "A",
                  "<!-- " + opening + "\nx\n#end -->\n"},
                 {"1023 characters before the line end", exact + "\n", LIVE, "A", exact + "\n"},
             });
}

// Every case goes through group "G", Pass's default.
void RunCases(SwitcherTest &test, const std::vector<PassCase> &cases) {
    for (const PassCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test.Pass(c.before, c.setting, c.name), c.after);
    }
}

// FIXTURES is the fixture directory's path, supplied at build time.
std::string Fixture(const char *name) { return read_file(std::string(FIXTURES) + "/" + name); }

// Disabling low and enabling high, then the reverse, must give back the starting fixture byte for
// byte, so each form undoes the other.
TEST_F(SwitcherTest, PickingAnotherChoiceAndBackRestoresTheFile) {
    write_file(target, Fixture("switch_before.conf"));
    EXPECT_EQ(Pass(COMMENTED, "low", "Detail"), Fixture("switch_disabled.conf"));
    EXPECT_EQ(Pass(LIVE, "high", "Detail"), Fixture("switch_enabled.conf"));
    Pass(COMMENTED, "high", "Detail");
    EXPECT_EQ(Pass(LIVE, "low", "Detail"), Fixture("switch_before.conf"));
}

TEST_F(SwitcherTest, WritesBackToTheInstallationCopyWhenTheFileWasFoundThere) {
    TempDir install;
    setup.places.installation = install.path().c_str();
    // Fresh settings with relative names replace SetUp's absolute paths, so the file must be found
    // through places.installation.
    setup.settings = program_settings();
    setup.settings.config_file = "game.conf";
    setup.settings.temp_file = "config.temp";
    write_file(install / "game.conf", "#A\nx\n#end\n");
    // With game_file_installed set, the result is written to the installation copy, while the
    // temporary file lands in the working directory.
    setup.game_file_installed = true;
    {
        // The scope ends the directory change before the files are read back.
        ScopedChdir here(dir.path());
        Unfailed(disable_choice(setup, const_cast<char *>("A"), const_cast<char *>("G")));
    }
    EXPECT_EQ(read_file(install / "game.conf"), "<!-- #A\nx\n#end -->\n");
    // temp is dir/config.temp, which is where the relative "config.temp" was written while dir was
    // the working directory.
    EXPECT_EQ(read_file(temp), "<!-- #A\nx\n#end -->\n");
}

// The lines of `bytes` as the pass sees them, each rewritten on its own (or kept, where the
// parser reads its marker as text), with the line ends and encoding of `bytes`.
std::string SwitchEachLine(switch_pass pass, const std::string &bytes) {
    // decode_text gives the text together with its form (encoding and line ends). The lines are
    // rewritten in decoded text and encoded back at the end.
    decoded_text decoded = Unfailed(decode_text(bytes));
    const std::string &text = decoded.text;
    std::string out, cut;
    // One scanner serves every line, so each line is classified in the light of the lines before
    // it.
    xml_scanner xml;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        bool last_without_end = end == std::string::npos;
        if (last_without_end) end = text.size();
        std::string_view line = std::string_view(text).substr(begin, end - begin);
        // Lines that the scanner calls plain are copied whole. switch_one_line's result is not
        // needed here, because a refused line is still written as it stands.
        if (parse_line_in(xml, line, cut).kind == line_kind::plain)
            out.append(line).append("\n");
        else
            switch_one_line(pass, line, out);
        if (last_without_end) out.pop_back();
        begin = end + 1;
    }
    // Plain text needs no encoding step.
    if (decoded.form.plain) return out;
    text_encoder encoder(decoded.form);
    std::string encoded;
    encode_text(encoder, out.data(), out.size(), encoded);
    return encoded;
}

// Text made of the pieces that matter to the switcher, with lines long enough to cross
// the pass's read chunks and NUL bytes in among them.
std::string GeneratedText(unsigned seed) {
    // The four "\n" entries make line breaks more frequent. The "\0"s literal keeps its NUL byte,
    // which a plain C string would drop.
    const std::string pieces[] = {"#A",  "#B", " A", "#end", "#set G A", "<!-- ", " -->",
                                  "-x>", "  ", "\r", "\0"s,  "text",     "<w",    "#",
                                  "\n",  "\n", "\n", "\n",   "##",       "\t"};
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        // A linear congruential step. Unsigned arithmetic wraps modulo 2^32, so the text for a
        // given seed is always the same.
        seed = seed * 1103515245 + 12345;
        text += pieces[(seed >> 16) % std::size(pieces)];
        // When (seed >> 8) % 5000 is 0, about once per 5000 pieces, a run of 200000 to 200999 'L's
        // is added, giving lines that span many read chunks.
        if ((seed >> 8) % 5000 == 0) text += std::string(200000 + seed % 1000, 'L');
    }
    return text;
}

TEST_F(SwitcherTest, PassAgreesWithRewritingEachLineOnItsOwn) {
    for (unsigned seed : {1u, 2u, 3u}) {
        for (int setting : {COMMENTED, LIVE}) {
            std::string text = GeneratedText(seed);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", setting " + std::to_string(setting));
            // The reference starts outside any block (inside 0), as a whole pass does at the top
            // of the file.
            std::string expected = SwitchEachLine({setting, "A", "G", 0}, text);
            // Comparing with == inside EXPECT_TRUE keeps gtest from printing both texts, each
            // megabytes long, when they differ.
            EXPECT_TRUE(Pass(text, setting, "A") == expected);
        }
    }
}

// A pick decides the choice to switch off from the file, and says what the file holds.
TEST_F(SwitcherTest, PickSwitchesFromTheChoiceThatTheFileNames) {
    // result is what the pick reports; setting is the choice named afterwards; after is the
    // expected file.
    struct PickCase {
        const char *what;
        std::string before;
        const char *choice;
        pick_result result;
        std::optional<std::string> setting;
        std::string after;
    };
    const std::string header = "#groups G\n#cat G A B\n";
    const std::string a_live = "<!-- #A -->\na\n<!-- #end -->\n";
    const std::string a_off = "<!-- #A\na\n#end -->\n";
    const std::string b_live = "<!-- #B -->\nb\n<!-- #end -->\n";
    const std::string b_off = "<!-- #B\nb\n#end -->\n";
    // The cases show that an unchanged pick writes nothing, not even a trimmed trailing blank.
    // Without a set line, the pick only switches blocks on and adds no set line, and the setting
    // is read from the live blocks. With a setting of "none", the set line receives the picked
    // name.
    const std::vector<PickCase> cases = {
        {"switch", header + "#set G A\n" + a_live + b_off, "B", pick_result::switched, "B",
         header + "#set G B\n" + a_off + b_live},
        {"already current: nothing written, not even trimmed", header + "#set G B \n" + b_live, "B",
         pick_result::unchanged, "B", header + "#set G B \n" + b_live},
        {"the file, not memory, names the old choice", header + "#set G B\n" + a_off + b_live, "A",
         pick_result::switched, "A", header + "#set G A\n" + a_live + b_off},
        {"no set line: only switched on, and the live blocks name the setting",
         header + a_off + b_off, "A", pick_result::switched, "A", header + a_live + b_off},
        {"a setting that names no choice: only switched on", header + "#set G none\n" + a_off, "A",
         pick_result::switched, "A", header + "#set G A\n" + a_live},
    };
    for (const PickCase &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(target, c.before);
        Unfailed(read_game_header(setup));
        // Memory says otherwise: the pick must not believe it.
        setup.choices.find_group("G")->setting = "A";
        pick_outcome outcome = Unfailed(pick_choice(setup, "G", c.choice));
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.setting, c.setting);
        EXPECT_EQ(read_file(target), c.after);
        // A fresh catalogue, so the next case's header read starts from nothing.
        setup.choices = catalogue();
    }
}

// A pick made only from a given choice goes through while the file still holds that
// choice, and otherwise writes nothing; every pick says what it switched from.
TEST_F(SwitcherTest, PickFromAChoiceWritesOnlyWhileTheFileHoldsIt) {
    // C is a choice of G with no blocks, so it appears only in the "another choice since" case as
    // the expected one.
    const std::string header = "#groups G\n#cat G A B C\n";
    const std::string a_live = "<!-- #A -->\na\n<!-- #end -->\n";
    const std::string a_off = "<!-- #A\na\n#end -->\n";
    const std::string b_live = "<!-- #B -->\nb\n<!-- #end -->\n";
    const std::string b_off = "<!-- #B\nb\n#end -->\n";
    const std::string at_a = header + "#set G A\n" + a_live + b_off;
    const std::string at_b = header + "#set G B\n" + a_off + b_live;
    const std::string at_none = header + a_off + b_off;
    const struct {
        const char *what;
        std::string before;
        const char *from;
        pick_result result;
        std::optional<std::string> was, setting;
        // from names the choice that the file must still hold, and nullptr accepts any. When the
        // file holds something else (moved_on), nothing is written. was reports the file's choice
        // before the pick, and is nullopt when there is no set line.
        std::string after;
    } cases[] = {
        {"the file holds the choice", at_b, "B", pick_result::switched, "B", "A", at_a},
        {"another choice since", at_b, "C", pick_result::moved_on, "B", "B", at_b},
        {"no choice since", at_none, "B", pick_result::moved_on, std::nullopt, std::nullopt,
         at_none},
        {"any choice", at_b, nullptr, pick_result::switched, "B", "A", at_a},
        {"already the picked one", at_a, "A", pick_result::unchanged, "A", "A", at_a},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(target, c.before);
        Unfailed(read_game_header(setup));
        pick_outcome outcome = Unfailed(pick_choice_from(setup, "G", "A", c.from));
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.before, c.was);
        EXPECT_EQ(outcome.setting, c.setting);
        EXPECT_EQ(read_file(target), c.after);
        setup.choices = catalogue();
    }
}

// The catalogue in memory may be older than the file: read while another program was
// half-way through writing it, say. The group's choices come from the file the pick reads.
TEST_F(SwitcherTest, PickTakesTheGroupsChoicesFromTheFileNotFromMemory) {
    const std::string a_live = "<!-- #A -->\na\n<!-- #end -->\n";
    const std::string b_off = "<!-- #B\nb\n#end -->\n";
    // The catalogue is read while the file has no #cat line, then the file gains G's choices. The
    // pick must read them from the file to know that A is live.
    write_file(target, "#groups G\n");
    Unfailed(read_game_header(setup));
    write_file(target, "#groups G\n#cat G A B\n#set G A\n" + a_live + b_off);
    pick_outcome outcome = Unfailed(pick_choice(setup, "G", "B"));
    EXPECT_EQ(outcome.result, pick_result::switched);
    EXPECT_EQ(outcome.setting, "B");
    EXPECT_EQ(read_file(target), "#groups G\n#cat G A B\n#set G B\n<!-- #A\na\n#end -->\n"
                                 "<!-- #B -->\nb\n<!-- #end -->\n");
    setup.choices = catalogue();
}

// Picks of many groups at once, whose passes each line meets only where they can change
// it, write what the same picks made one after the other write, where no two groups share
// a choice name: groups whose blocks agree with their current choice, a group to repair,
// set lines and a group without one.
TEST_F(SwitcherTest, ManyPicksAtOnceWriteWhatPicksInTurnWrite) {
    // R has two live choices and a set line that names a third; S has no set line.
    const std::string repairs = "#groups R S\n#cat R r1 r2 r3\n#cat S s1 s2\n#set R r3\n"
                                "#endheader\n<!-- #r1 -->\n1\n<!-- #end -->\n<!-- #r2 -->\n2\n"
                                "<!-- #end -->\n<!-- #r3\n3\n#end -->\n<!-- #s1 -->\n4\n"
                                "<!-- #end -->\n<!-- #s2\n5\n#end -->\n";
    // In R, r1 and r2 are both live while the set line names r3, which is commented, so picks must
    // repair R. R is also picked twice, r2 then r3.
    const struct {
        const char *what;
        std::string text;
        std::vector<pick_request> picks;
    } cases[] = {
        {"the example",
         read_file(EXAMPLES "/quorvane.xml"),
         {{"Resolution", "r1024"},
          {"Detail", "high"},
          {"Textures", "full"},
          {"Sound", "off"},
          {"Controls", "gamepad"}}},
        {"a group to repair, and a group named twice",
         repairs,
         {{"R", "r2"}, {"S", "s2"}, {"R", "r3"}}},
        {"a large header",
         large_game_file(300, 295),
         {{group_name(0), choice_name(4)},
          {group_name(7), choice_name(79)},
          {group_name(12), choice_name(125)},
          {group_name(29), choice_name(291)},
          {group_name(3), choice_name(33)}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(target, c.text);
        Unfailed(read_game_header(setup));
        // Each pick must report switched, so every request in a case changes the file.
        for (const pick_request &pick : c.picks)
            ASSERT_EQ(Unfailed(pick_choice(setup, pick.group.c_str(), pick.choice.c_str())).result,
                      pick_result::switched);
        // The result of the picks made in turn is recorded; the file and catalogue are then reset
        // for the combined run.
        const std::string in_turn = read_file(target);
        setup.choices = catalogue();

        write_file(target, c.text);
        Unfailed(read_game_header(setup));
        // All picks in one call must give the same bytes in both the target and the temporary
        // file.
        picks_outcome outcome = Unfailed(pick_choices(setup, c.picks));
        EXPECT_EQ(outcome.result, pick_result::switched);
        EXPECT_EQ(read_file(target), in_turn);
        EXPECT_EQ(read_file(temp), in_turn);
        setup.choices = catalogue();
    }
}

} // namespace

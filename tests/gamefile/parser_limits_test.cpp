// End-to-end: the game's XML parser's limits (nesting depth, a text node's length) and its
// errors inside an entity's text, as --check and a pick name them, at lines of the file.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_support.h"

namespace {

using Args = std::vector<std::string>;

// A game file, what --check says of it, and how a pick of high in it ends.
struct LimitCase {
    const char *what;
    std::string text;
    std::string check; // --check's output
    int status;        // of the pick of high
    std::string stderr_text;
};

class ParserLimitsTest : public InstalledProgramTest {
  protected:
    void SetUp() override {
        Install(SETUP_BINARY, "config_file quorvane.xml\ntemp_file quorvane.xml.temp\n"
                              "program_name Q\ncolumns 3\n");
    }
    // Writes the case's file, checks it and picks with `pick_args`; the pick's result.
    ProgramResult CheckThenPick(const LimitCase &c, const Args &pick_args) {
        write_file(game, c.text);
        ProgramResult check = Run({"--check"});
        EXPECT_EQ(check.stdout_text, c.check);
        EXPECT_EQ(check.status, c.check.empty() ? 0 : 1);
        ProgramResult pick = Run(pick_args);
        EXPECT_EQ(pick.stderr_text, c.stderr_text);
        EXPECT_EQ(pick.status, c.status);
        return pick;
    }
};

// Lines 1 to 10; the DOCTYPE declares an entity whose text is not balanced.
const std::string HEADER = "<?xml version=\"1.0\"?>\n<!DOCTYPE config [\n"
                           "<!ENTITY open \"<a>never closed\">\n]>\n"
                           "<!--\n#groups Detail\n#cat Detail low high\n#set Detail low\n"
                           "#endheader -->\n<config>\n";
const std::string LOW_LIVE = "<!-- #low -->\n<s>low</s>\n<!-- #end -->\n"; // lines 11 to 13
const std::string END = "</config>\n";

std::string Nested(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<n>";
    for (int i = 0; i < levels; ++i) text += "</n>";
    return text;
}

std::string Refusal(int line, const std::string &words) {
    return "Unable to switch Detail to high: line " + std::to_string(line) +
           " of the game file would no longer be XML that the game can read (" + words +
           "). Run setup --check to find the fault.\n";
}

TEST_F(ParserLimitsTest, ChecksAndPicksNameTheParsersLimitsAtLinesOfTheFile) {
    const std::string depth = "Excessive depth in document: 256";
    const std::string stops = ": the game's XML parser stops here, reading nothing of the file: ";
    const std::string refused = ": a pick of high in group Detail is refused: it would break the "
                                "game's XML here (";
    const LimitCase cases[] = {
        {"300 levels in a block that the pick makes live",
         HEADER + LOW_LIVE + "<!-- #high\n<s>\n" + Nested(300) + "\n</s>\n#end -->\n" + END,
         "quorvane.xml:16" + refused + depth + ")\n", 1, Refusal(16, depth)},
        {"300 levels in a live block", HEADER + LOW_LIVE + "<d>\n" + Nested(300) + "\n</d>\n" + END,
         "quorvane.xml:15" + stops + depth + "\n", 0, ""},
        {"an entity's unbalanced text, referenced in a block that the pick makes live",
         HEADER + LOW_LIVE + "<!-- #high\n<s>\n\n<t>&open;</t>\n</s>\n#end -->\n" + END,
         "quorvane.xml:17" + refused + "Premature end of data in tag a line 1)\n", 1,
         Refusal(17, "Premature end of data in tag a line 1")},
        {"an entity's unbalanced text, referenced in a live line",
         HEADER + LOW_LIVE + "\n\n<t>&open;</t>\n" + END,
         "quorvane.xml:16" + stops + "Premature end of data in tag a line 1\n", 0, ""},
        {"a live text node over the parser's limit",
         HEADER + LOW_LIVE + "<t>" + std::string(10'000'001, 'x') + "</t>\n" + END,
         "quorvane.xml:14" + stops + "Huge text node: over 10000000 bytes\n", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CheckThenPick(c, {"--set", "Detail=high"});
        // A file that the parser rejects already is picked as it always was.
        if (c.status != 0) {
            EXPECT_EQ(read_file(game), c.text);
        }
    }
}

// A line longer than the 10,000,000 bytes that the parser holds unread at most is read as
// the game's reader reads its file, a few kilobytes at a time: markup of any length on one
// line, each comment, attribute value and text node within its own limit.
TEST_F(ParserLimitsTest, LinesOfAnyLengthAreReadAsTheGameReadsThem) {
    // 12,000,000 bytes: an attribute value and a text node of 6,000,000 bytes each.
    const std::string line =
        "<s note=\"" + std::string(6'000'000, 'a') + "\">" + std::string(6'000'000, 'b') + "</s>\n";
    const std::string high_off = "<!-- #high\n<s>high</s>\n#end -->\n";
    const std::string too_big =
        "Huge input lookup: one comment, tag or declaration over 10000000 bytes";
    const LimitCase cases[] = {
        {"a live line outside the blocks", HEADER + LOW_LIVE + high_off + line + END, "", 0, ""},
        {"a line in the block that the pick comments out",
         HEADER + "<!-- #low -->\n" + line + "<!-- #end -->\n" + high_off + END,
         "quorvane.xml:11: a pick of high in group Detail is refused: it would break the "
         "game's XML here (" +
             too_big + ")\n",
         1, Refusal(11, too_big)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramResult pick = CheckThenPick(c, {"--set", "Detail=high", "--get", "Detail"});
        if (c.status == 0) {
            EXPECT_EQ(pick.stdout_text, "high\n");
            ProgramResult back = Run({"--set", "Detail=low"});
            EXPECT_EQ(back.status, 0) << back.stderr_text;
        }
        EXPECT_EQ(read_file(game), c.text);
    }
}

} // namespace

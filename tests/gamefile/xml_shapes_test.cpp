// End-to-end: game files whose comment markers a count of "<!--" and "-->" per line
// misreads, through the real program, each with --get, --list, --check and a pick, and
// what the game's XML parser reads afterwards.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "parser_reading.h"
#include "run_program.h"
#include "test_support.h"

namespace {

using Args = std::vector<std::string>;

// The text of the <s> elements that the parser reads, in order, each followed by a blank;
// "(rejected)" when it rejects the file.
std::string ParserReads(const std::string &text) {
    std::string read;
    bool accepted = ForEachParsedElement(text, "s", [&](xmlNodePtr node) {
        // xmlNodeGetContent returns a new copy of the element's text, which the caller frees with
        // xmlFree; "<s>low</s>" adds "low ".
        xmlChar *content = xmlNodeGetContent(node);
        read += reinterpret_cast<const char *>(content) + std::string(" ");
        xmlFree(content);
    });
    return accepted ? read : "(rejected)";
}

const std::string HEADER = "<!--\n#groups Detail\n#cat Detail low high\n#set Detail low\n"
                           "#endheader -->\n<config>\n";
// Each block in its two forms: live, each marker a comment of its own, or commented, one comment
// from the opening line to the end line; a pick turns one form into the other.
const std::string LOW_LIVE = "<!-- #low -->\n<s>low</s>\n<!-- #end -->\n";
const std::string LOW_OFF = "<!-- #low\n<s>low</s>\n#end -->\n";
const std::string HIGH_LIVE = "<!-- #high -->\n<s>high</s>\n<!-- #end -->\n";
const std::string HIGH_OFF = "<!-- #high\n<s>high</s>\n#end -->\n";
// HEADER with the #set line naming high, as a pick of high rewrites it.
const std::string SWITCHED_HEADER = "<!--\n#groups Detail\n#cat Detail low high\n"
                                    "#set Detail high\n#endheader -->\n<config>\n";
const std::string END = "</config>\n";

// One game file and every outcome the program must give on it, each compared by Expect.
struct Shape {
    const char *what;
    std::string text;
    std::string group;   // the group that --get names
    std::string current; // what --get prints
    std::string list;    // --list's output
    std::string check;   // --check's output, each line after "quorvane.xml:"
    Args pick;
    int status;
    std::string stderr_text;
    std::string after; // the bytes after the pick
    std::string reads; // what the parser reads afterwards
};

class XmlShapesTest : public InstalledProgramTest {
  protected:
    void SetUp() override {
        // The lines of --check's output begin with the config_file name given here.
        Install(SETUP_BINARY, "config_file quorvane.xml\ntemp_file quorvane.xml.temp\n"
                              "program_name Q\ncolumns 3\n");
    }
    // Reads, checks and picks the shape's file, and compares each outcome.
    void Expect(const Shape &shape) {
        SCOPED_TRACE(shape.what);
        write_file(game, shape.text);
        // --get prints the group's current choice on a line of its own.
        EXPECT_EQ(Run({"--get", shape.group}).stdout_text, shape.current + "\n");
        EXPECT_EQ(Run({"--list"}).stdout_text, shape.list);
        ProgramResult check = Run({"--check"});
        std::string check_lines;
        // Prefixes each expected line with the file name: "11: x\n" becomes "quorvane.xml:11:
        // x\n". Every expected line must end in a newline.
        for (size_t at = 0; at < shape.check.size();) {
            size_t end = shape.check.find('\n', at) + 1;
            check_lines += "quorvane.xml:" + shape.check.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(check.stdout_text, check_lines);
        // --check exits 1 exactly when it prints a fault, else 0.
        EXPECT_EQ(check.status, shape.check.empty() ? 0 : 1);
        // None of the reading commands may change a byte of the file.
        EXPECT_EQ(read_file(game), shape.text);

        // The pick runs on the same unchanged file; the expected stderr is empty unless the pick
        // is refused.
        ProgramResult pick = Run(shape.pick);
        EXPECT_EQ(pick.status, shape.status);
        EXPECT_EQ(pick.stderr_text, shape.stderr_text);
        EXPECT_EQ(read_file(game), shape.after);
        EXPECT_EQ(ParserReads(read_file(game)), shape.reads);
    }
};

TEST_F(XmlShapesTest, EachShapeReadCheckedAndPickedAsTheParserReadsIt) {
    // A "<!--" in a CDATA section, which a count per line takes for an opener; the bare markers
    // after it are live, as the parser reads them.
    const std::string cdata = "<motd><![CDATA[Tip: <!-- starts a comment]]></motd>\n";
    const std::string older = "<!-- older settings\n#high\n<s>high</s>\n#end\n-->\n";
    // With each header line its own comment, the set line holds a closer, yet a pick of high still
    // rewrites that line in place, closer kept.
    const std::string one_line_header = "<!-- #groups Detail -->\n<!-- #cat Detail low high -->\n"
                                        "<!-- #set Detail low -->\n<!-- #endheader -->\n"
                                        "<config>\n";
    const std::string text_header =
        "<config>\n#groups Detail\n#cat Detail low -->high\n#set Detail low\n#endheader\n";
    const std::string author_note = "<!-- #low --> <!-- fast on old cards\n<s>low</s>\n#end -->\n";
    // Put before the header's first line in one shape, joined on that line to the opener and the
    // #groups line.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string shared_header = "<!--\n#groups Network Input\n#cat Network shared direct\n"
                                      "#cat Input shared pad\n#set Network shared\n"
                                      "#set Input pad\n#endheader -->\n<config>\n";
    const std::string two_groups = "<!--\n#groups Detail Sound\n#cat Detail low high\n"
                                   "#cat Sound on off\n#set Detail low\n#set Sound on\n"
                                   "#endheader -->\n<config>\n";
    const std::string sound_off = "<!-- #off\n<s>off</s>\n#end -->\n";
    // With three choices, a live block naming mid and high stays live when high is picked, so the
    // parser then reads "both high".
    const std::string three_choices = "<!--\n#groups Detail\n#cat Detail low mid high\n"
                                      "#set Detail low\n#endheader -->\n<config>\n";
    const std::string three_choices_high = "<!--\n#groups Detail\n#cat Detail low mid high\n"
                                           "#set Detail high\n#endheader -->\n<config>\n";
    // Each shape pairs a file with the outcomes of --get, --list, --check and a pick; a refused
    // pick expects status 1, its message on stderr and the file unchanged.
    const std::vector<Shape> shapes = {
        {"a comment opener inside a CDATA section",
         HEADER + cdata + "#low\n<s>low</s>\n#end\n" + HIGH_OFF + END,
         "Detail",
         "low",
         "Detail\tlow\tlow high\n",
         "",
         {"--set", "Detail=high"},
         0,
         "",
         SWITCHED_HEADER + cdata + LOW_OFF + HIGH_LIVE + END,
         "high "},
        {"a block inside a larger comment",
         HEADER + LOW_LIVE + older + END,
         "Detail",
         "low",
         "Detail\tlow\tlow high\n",
         "11: block inside a larger comment opened on an earlier line: no form of its own "
         "marker lines makes it live\n"
         "11: a pick of high in group Detail is refused: it would break the game's XML here "
         "(Double hyphen within comment)\n",
         {"--set", "Detail=high"},
         1,
         "Unable to switch Detail to high: line 11 of the game file would no longer be XML "
         "that the game can read (Double hyphen within comment). Run setup --check to find the "
         "fault.\n",
         HEADER + LOW_LIVE + older + END,
         "low "},
        {"a header of one-line comments keeps the set line's markers",
         one_line_header + LOW_LIVE + HIGH_OFF + END,
         "Detail",
         "low",
         // The header reader takes each line's closer for a last word, as it always did.
         "Detail\tlow\tlow high -->\n-->\t\t\n",
         "1: group --> has no choices\n"
         "1: group --> has no #set line\n"
         "3: the #set line of group Detail names low -->, which is not one of its choices\n"
         "3: a pick of --> in group Detail is refused: this #set line cannot name a choice "
         "that holds \"-->\", which ends a comment\n",
         {"--set", "Detail=high"},
         0,
         "",
         "<!-- #groups Detail -->\n<!-- #cat Detail low high -->\n<!-- #set Detail high -->\n"
         "<!-- #endheader -->\n<config>\n" +
             LOW_OFF + HIGH_LIVE + END,
         "high "},
        // A header in the element's text, where "-->" is text and a choice may hold it.
        {"a choice whose name holds a comment closer: refused, naming the set line",
         text_header + LOW_LIVE + END,
         "Detail",
         "low",
         "Detail\tlow\tlow -->high\n",
         "4: a pick of -->high in group Detail is refused: this #set line cannot name a choice "
         "that holds \"-->\", which ends a comment\n",
         {"--set", "Detail=-->high"},
         1,
         "Unable to switch Detail to -->high: the #set line on line 4 of the game file cannot "
         "name a choice that holds \"-->\", which ends a comment. Rename the choice in the "
         "header, then pick again.\n",
         text_header + LOW_LIVE + END,
         "low "},
        {"indented bare markers are markers",
         HEADER + "  #low\n<s>low</s>\n\t#end \n" + HIGH_OFF + END,
         "Detail",
         "low",
         "Detail\tlow\tlow high\n",
         "",
         {"--set", "Detail=high"},
         0,
         "",
         SWITCHED_HEADER + "  <!-- #low\n<s>low</s>\n\t#end --> \n" + HIGH_LIVE + END,
         "high "},
        {"marker comments in any spacing keep it",
         HEADER + "<!--#low-->\n<s>low</s>\n<!--#end-->\n" +
             "<!--  #high\n<s>high</s>\n  #end\t-->\n" + END,
         "Detail",
         "low",
         "Detail\tlow\tlow high\n",
         "",
         {"--set", "Detail=high"},
         0,
         "",
         SWITCHED_HEADER + "<!--#low\n<s>low</s>\n#end-->\n" +
             "<!--  #high -->\n<s>high</s>\n  <!-- #end\t-->\n" + END,
         "high "},
        {"elements beside end lines stay where the parser reads them",
         HEADER + "<!-- #low -->\n<s>low</s>\n<!-- #end --><s>a</s>\n" +
             "<!-- #high\n<s>high</s>\n#end --><s>b</s>\n" + END,
         "Detail",
         "low",
         "Detail\tlow\tlow high\n",
         "",
         {"--set", "Detail=high"},
         0,
         "",
         SWITCHED_HEADER + "<!-- #low\n<s>low</s>\n#end --><s>a</s>\n" +
             "<!-- #high -->\n<s>high</s>\n<!-- #end --><s>b</s>\n" + END,
         "a high b "},
        {"an element after an opening line's closer: refused, naming the line",
         HEADER + "<!-- #low --><s>a</s>\n<s>low</s>\n<!-- #end -->\n" + HIGH_OFF + END,
         "Detail",
         "low",
         "Detail\tlow\tlow high\n",
         "7: a pick of high in group Detail is refused: text beside this line's marker would "
         "move into or out of a comment\n",
         {"--set", "Detail=high"},
         1,
         "Unable to switch Detail to high: line 7 of the game file holds text beside a marker, "
         "which the switch would move into or out of a comment. Put the text on a line of its "
         "own, then pick again.\n",
         HEADER + "<!-- #low --><s>a</s>\n<s>low</s>\n<!-- #end -->\n" + HIGH_OFF + END,
         "a low "},
        {"an element before an end line's opener: refused, naming the line",
         HEADER + "<!-- #low -->\n<s>low</s>\n<s>b</s><!-- #end -->\n" + HIGH_OFF + END,
         "Detail",
         "low",
         "Detail\tlow\tlow high\n",
         "9: a pick of high in group Detail is refused: text beside this line's marker would "
         "move into or out of a comment\n",
         {"--set", "Detail=high"},
         1,
         "Unable to switch Detail to high: line 9 of the game file holds text beside a marker, "
         "which the switch would move into or out of a comment. Put the text on a line of its "
         "own, then pick again.\n",
         HEADER + "<!-- #low -->\n<s>low</s>\n<s>b</s><!-- #end -->\n" + HIGH_OFF + END,
         "low b "},
        {"a block that runs into another group's: refused, naming that block",
         two_groups + "<!-- #low -->\n<s>low</s>\n<!-- #on -->\n<s>on</s>\n<!-- #end -->\n" +
             HIGH_OFF + sound_off + END,
         "Sound",
         "on",
         "Detail\tlow\tlow high\nSound\ton\ton off\n",
         "11: a pick of high in group Detail is refused: it would change what the game reads of "
         "this block, which is no block of the group\n",
         {"--set", "Detail=high"},
         1,
         "Unable to switch Detail to high: it would change what the game reads of the block "
         "that opens on line 11, which is no block of Detail: the blocks run together (an #end "
         "line missing, or a block inside another). Run setup --check to find the fault.\n",
         two_groups + "<!-- #low -->\n<s>low</s>\n<!-- #on -->\n<s>on</s>\n<!-- #end -->\n" +
             HIGH_OFF + sound_off + END,
         "low on "},
        {"an author's comment on the opening line",
         HEADER + author_note + HIGH_LIVE + END,
         "Detail",
         "high",
         "Detail\thigh\tlow high\n",
         "4: the live choice of group Detail is high, but its #set line names low\n"
         "9: a pick of low in group Detail is refused: it would break the game's XML here "
         "(Double hyphen within comment)\n",
         {"--set", "Detail=low"},
         1,
         "Unable to switch Detail to low: line 9 of the game file would no longer be XML that "
         "the game can read (Double hyphen within comment). Run setup --check to find the "
         "fault.\n",
         HEADER + author_note + HIGH_LIVE + END,
         "high "},
        {"a byte order mark before the first header line",
         bom + "<!-- #groups Detail\n" + HEADER.substr(HEADER.find("#cat")) + LOW_LIVE + HIGH_OFF +
             END,
         "Detail",
         "low",
         "Detail\tlow\tlow high\n",
         "",
         {"--set", "Detail=high"},
         0,
         "",
         bom + "<!-- #groups Detail\n" + SWITCHED_HEADER.substr(SWITCHED_HEADER.find("#cat")) +
             LOW_OFF + HIGH_LIVE + END,
         "high "},
        {"a choice name shared with another group",
         shared_header +
             "<!-- #shared -->\n<s>network</s>\n<!-- #end -->\n"
             "<!-- #shared\n<s>input</s>\n#end -->\n"
             "<!-- #pad -->\n<s>pad</s>\n<!-- #end -->\n" +
             END,
         "Network",
         "shared",
         "Network\tshared\tshared direct\nInput\tpad\tshared pad\n",
         "4: choice shared belongs to Network and Input: the blocks name only the choice, so a "
         "pick in one of these groups switches it in the others\n"
         "9: live block in group Input, whose live choice is pad\n"
         "12: commented block in group Network, whose live choice is shared\n",
         {"--set", "Input=pad"},
         0,
         "",
         shared_header +
             "<!-- #shared\n<s>network</s>\n#end -->\n"
             "<!-- #shared\n<s>input</s>\n#end -->\n"
             "<!-- #pad -->\n<s>pad</s>\n<!-- #end -->\n" +
             END,
         "pad "},
        // The live block that names two choices of the group is one fault, said once.
        {"a block naming two choices of the group",
         three_choices + "<!-- #low -->\n<s>low</s>\n<!-- #end -->\n" +
             "<!-- #mid high -->\n<s>both</s>\n<!-- #end -->\n" +
             "<!-- #mid\n<s>mid</s>\n#end -->\n<!-- #high\n<s>high</s>\n#end -->\n" + END,
         "Detail",
         "low",
         "Detail\tlow\tlow mid high\n",
         "10: live block in group Detail, whose live choice is low\n",
         {"--set", "Detail=high"},
         0,
         "",
         three_choices_high + "<!-- #low\n<s>low</s>\n#end -->\n" +
             "<!-- #mid high -->\n<s>both</s>\n<!-- #end -->\n" +
             "<!-- #mid\n<s>mid</s>\n#end -->\n<!-- #high -->\n<s>high</s>\n<!-- #end -->\n" + END,
         "both high "},
    };
    // Expect writes each shape's file before reading it, so the shapes run one after another on
    // the same installation.
    for (const Shape &shape : shapes) Expect(shape);
}

// Text that holds comment markers where the parser reads them as text, before the header
// and after it: no marker line, so the groups read as the header says, --check names no
// fault and a pick leaves that text as it is.
TEST_F(XmlShapesTest, MarkersThatTheParserReadsAsTextAreText) {
    // The header without the opening of <config>, so each case can open the root element before
    // the header or after it.
    const std::string header = HEADER.substr(0, HEADER.find("<config>"));
    // An entity value holding an opener and a double quote, inside a single-quoted value.
    const std::string doctype = "<!DOCTYPE config [\n<!ENTITY trap '<!-- #high\">'>\n]>\n";
    // An attribute value over several lines, holding bare marker lines; its leading blank lets it
    // follow an element name.
    const std::string attribute = " note=\"\n#low\n#end -->\n\"";
    // A CDATA section holding a closer before an opener, the reverse of a block's order.
    const std::string cdata = "<m><![CDATA[\n#end -->\n<!-- #high\n]]></m>\n";
    // A processing instruction holding a whole commented high block.
    const std::string pi = "<?note\n<!-- #high\n#end -->\n?>\n";
    // Before the header, after it; the element <config> opens in one of them.
    auto file = [&](const std::string &before, const std::string &after, bool high) {
        std::string set = high ? "#set Detail high" : "#set Detail low";
        // Worked: before "", after "<config>\n" and high false give the header, <config>, the live
        // low block and then the commented high block.
        std::string text =
            before + header + after + (high ? LOW_OFF + HIGH_LIVE : LOW_LIVE + HIGH_OFF);
        // 15 is the length of "#set Detail low"; find meets it first in the header, since no
        // before or after text holds it, and the line is swapped to match which block is live.
        return text.replace(text.find("#set Detail low"), 15, set) + END;
    };
    const struct {
        const char *what;
        std::string before, after;
        std::string check; // --check's output, after "quorvane.xml:"
        std::string reads; // what the parser reads after the pick
    } cases[] = {
        {"an entity's value before the header", doctype, "<config>\n", "", "high "},
        {"an entity's value after the header", "", doctype + "<config>\n", "", "high "},
        {"an attribute value before the header", "<config" + attribute + ">\n", "", "", "high "},
        {"an attribute value after the header", "", "<config>\n<m" + attribute + "/>\n", "",
         "high "},
        {"a CDATA section before the header", "<config>" + cdata, "", "", "high "},
        {"a CDATA section after the header", "", "<config>" + cdata, "", "high "},
        {"a processing instruction before the header", pi, "<config>\n", "", "high "},
        // The parser rejects the file for the "<", and that is its one fault.
        {"a whole marker comment in an attribute value", "",
         "<config>\n<m note=\"<!-- #low -->\"/>\n",
         "7: the game's XML parser stops here, reading nothing of the file: Unescaped '<' not "
         "allowed in attributes values\n",
         "(rejected)"},
    };
    // Every case expects the same reading: low current, no fault but the rejected case's, a pick
    // that exits 0, and after it the same file with the high block live and the set line naming
    // high.
    for (const auto &c : cases)
        Expect({c.what,
                file(c.before, c.after, false),
                "Detail",
                "low",
                "Detail\tlow\tlow high\n",
                c.check,
                {"--set", "Detail=high"},
                0,
                "",
                file(c.before, c.after, true),
                c.reads});
}

} // namespace

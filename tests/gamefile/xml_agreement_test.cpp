// The program's reading of the game file against the game's own XML parser, on many
// generated files: which blocks are live, each group's current choice, and what a pick
// leaves, with comments, CDATA sections, processing instructions and a document type
// declaration in the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "descriptors.h"
#include "game_setup.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "parser_reading.h"
#include "pick.h"
#include "settings.h"
#include "single_group_reads.h"
#include "test_support.h"

namespace {

// A group as the generator writes it into the header: its name and its choices, in header order.
struct Group {
    std::string name;
    std::vector<std::string> choices;
};

// The groups are kept beside the text so the checks know them without reading the header back.
struct GeneratedFile {
    std::vector<Group> groups;
    std::string text;
};

// A well-formed game file: a header in either of its comment forms, now and then an XML
// declaration and a document type declaration, and a body of blocks in every form among
// text that hides comment markers from the parser, with marker comments in any spacing and
// indentation. Every block's first body line holds a <v/> element, which the parser reads
// only where the block is live; <u/> elements share lines with markers outside the block.
GeneratedFile Generate(std::mt19937 &random) {
    // pick(n) gives 0 to n - 1; every draw, here and in the test, comes from the one engine seeded
    // with 19, so the same files come on every run.
    auto pick = [&](int n) { return static_cast<int>(random() % n); };
    GeneratedFile file;
    // One to three groups of two or three choices each; a name such as g1c0 holds its group's
    // number, so no choice belongs to two groups.
    for (int g = 0, n = 1 + pick(3); g < n; ++g) {
        Group group{"G" + std::to_string(g), {}};
        for (int c = 0, m = 2 + pick(2); c < m; ++c)
            group.choices.push_back("g" + std::to_string(g) + "c" + std::to_string(c));
        file.groups.push_back(group);
    }
    std::vector<std::string> header;
    std::string groups = "#groups";
    for (const Group &group : file.groups) groups += " " + group.name;
    header.push_back(groups);
    for (const Group &group : file.groups) {
        std::string cat = "#cat " + group.name;
        for (const std::string &choice : group.choices) cat += " " + choice;
        header.push_back(cat);
    }
    for (const Group &group : file.groups)
        if (pick(4)) header.push_back("#set " + group.name + " " + group.choices[pick(2)]);
    header.push_back("#endheader");

    std::string &text = file.text;
    if (pick(3) == 0) text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Either one comment spanning the header, whose closer sits on the #endheader line, or a
    // one-line comment for each header line.
    if (pick(2)) {
        text += "<!--\n";
        for (size_t i = 0; i + 1 < header.size(); ++i) text += header[i] + "\n";
        text += "#endheader -->\n";
    } else {
        for (const std::string &line : header) text += "<!-- " + line + " -->\n";
    }
    // The subset puts "<!--" inside an entity value and a processing instruction, and a quote
    // inside a comment, places where the parser reads none of them as markup.
    if (pick(3) == 0)
        text += "<!DOCTYPE config [\n<!ENTITY e \"x <!-- y -->\">\n<?note <!-- ?>\n"
                "<!-- a ' in the subset -->\n]>\n";
    text += "<config>\n";

    // An opening marker line: a choice of one random group and, one time in four, a second choice
    // of the same group, which may repeat the first.
    auto names = [&] {
        const Group &group = file.groups[pick(file.groups.size())];
        std::string opening = "#" + group.choices[pick(group.choices.size())];
        if (pick(4) == 0) opening += " " + group.choices[pick(group.choices.size())];
        return opening;
    };
    for (int item = 0, n = 2 + pick(9); item < n; ++item) {
        // 0 to 13: cases 0 and 1 give the live form, each marker its own comment, and 2 and 3 the
        // commented form, so each is twice as likely as the rest; 11 has no case and takes the
        // default.
        switch (pick(14)) {
        case 0:
        case 1:
            text += "<!-- " + names() + " -->\n<v/>\n<!-- #end -->\n";
            break;
        case 2:
        case 3:
            text += "<!-- " + names() + "\n<v/>\n#end -->\n";
            break;
        case 4:
            text += names() + "\n<v/>\n#end\n";
            break;
        case 5:
            text += "<!-- older settings\n" + names() + "\n<v/>\n#end\n-->\n";
            break;
        case 6:
            // Cases 6 to 8 put "<!--" or whole blocks inside a CDATA section or a processing
            // instruction, where the parser reads them as text.
            text += "<m><![CDATA[Tip: <!-- starts a comment]]></m>\n<?note <!-- too ?>\n";
            break;
        case 7:
            text += "<m><![CDATA[\n" + names() + "\n<v/>\n#end\n]]></m>\n";
            break;
        case 8:
            text += "<?note\n" + names() + "\n<v/>\n#end\n?>\n";
            break;
        case 9:
            text += "<!-- " + names() + " -->\n<v/>\n<!-- <old/> -->\n<!-- #end -->\n";
            break;
        case 10:
            text += "  " + names() + "\n<v/>\n\t#end  \n";
            break;
        case 12:
            // Cases 12 and 13 put <u/> on marker lines; a pick must leave those elements on the
            // same side of every comment.
            text += "\t<!--" + names() + "-->\n<v/>\n  <!--  #end  --><u/>\n";
            break;
        case 13:
            text += "<u/> <!--" + names() + "\t\n<v/>\n#end--> <u/>\n";
            break;
        default:
            text += "<p a=\"&lt;!--\">&amp; -&gt;</p>\n";
            break;
        }
    }
    text += "</config>\n<!-- the end -->\n";
    return file;
}

// The lines of the elements that the parser reads (<v/> unless named); none when it
// rejects the text.
std::optional<std::set<long>> ElementLines(const std::string &text, const char *name = "v") {
    std::set<long> lines;
    // Line numbers are libxml2's, counted from 1, the numbering the block scan reports too, so a
    // block's <v/> sits at its opening line plus one.
    if (!ForEachParsedElement(text, name,
                              [&](xmlNodePtr node) { lines.insert(xmlGetLineNo(node)); }))
        return std::nullopt;
    return lines;
}

// A block opening as scan_blocks reports it: the line of its opening marker and the choices named
// on it.
struct Block {
    long line;
    std::vector<std::string> names;
    bool live; // as the program reads it
};

std::vector<Block> ProgramBlocks(const std::string &path) {
    std::vector<Block> blocks;
    block_listener listener;
    // Called for each opening marker line the scan meets; every name on the line is kept, in the
    // order any_block_name gives them.
    listener.opened = [&](long line, const line_parts &opening, bool live) {
        Block block{line, {}, live};
        any_block_name(opening, [&](std::string_view name) {
            block.names.emplace_back(name);
            return false;
        });
        blocks.push_back(block);
    };
    unique_fd fd(open(path.c_str(), O_RDONLY));
    // EXPECT rather than ASSERT, so a failed scan still hands back the blocks reported before it.
    EXPECT_TRUE(scan_blocks(fd.fd, listener));
    return blocks;
}

bool Names(const Block &block, const std::string &choice) {
    return std::find(block.names.begin(), block.names.end(), choice) != block.names.end();
}

// path is built from dir, so dir must be declared before it; setup is filled in SetUp, after both
// members exist.
class XmlAgreementTest : public ::testing::Test {
  protected:
    game_setup setup;
    void SetUp() override {
        setup.settings.config_file = path;
        setup.settings.temp_file = dir / "game.xml.temp";
    }
    TempDir dir;
    std::string path = dir / "game.xml";
};

// Each group's current choice by the parser's reading: the one choice whose blocks it
// reads in full, when exactly one is; else the choice its set line names, when the parser
// reads a block of it or it has none.
std::optional<std::string> ParsersChoice(const Group &group, const std::vector<Block> &blocks,
                                         const std::set<long> &read,
                                         const std::optional<std::string> &set) {
    // First pass: a choice is full when it has at least one block and the parser reads every one.
    // Worked: low's two blocks both read and high's none give fulls 1 and low; both full give
    // fulls 2, and the set line decides.
    std::optional<std::string> full;
    int fulls = 0;
    for (const std::string &choice : group.choices) {
        bool any = false, all = true;
        for (const Block &block : blocks)
            if (Names(block, choice)) {
                any = true;
                // In every generated form the <v/> line follows the opening marker line, so a read
                // line + 1 means the parser reads the block.
                all &= read.count(block.line + 1) > 0;
            }
        if (any && all) ++fulls, full = choice;
    }
    if (fulls == 1) return full;
    if (!set) return std::nullopt;
    bool has = false, some_read = false;
    for (const Block &block : blocks)
        if (Names(block, *set)) has = true, some_read |= read.count(block.line + 1) > 0;
    if (std::find(group.choices.begin(), group.choices.end(), *set) == group.choices.end())
        return std::nullopt;
    // A set choice with no block stands; one with blocks stands only when the parser reads at
    // least one of them.
    if (!has || some_read) return set;
    return std::nullopt;
}

TEST_F(XmlAgreementTest, TheProgramReadsWhatTheParserReadsBeforeAndAfterPicks) {
    std::mt19937 random(19);
    int refused = 0, switched = 0, live = 0, commented = 0;
    for (int round = 0; round < 200; ++round) {
        GeneratedFile file = Generate(random);
        SCOPED_TRACE(file.text);
        write_file(path, file.text);
        std::optional<std::set<long>> read = ElementLines(file.text);
        ASSERT_TRUE(read) << "the generator made a file that the parser rejects";

        std::vector<Block> blocks = ProgramBlocks(path);
        for (const Block &block : blocks) {
            // The program's live flag must match whether the parser reads the block's <v/> line.
            EXPECT_EQ(block.live, read->count(block.line + 1) > 0)
                << "block on line " << block.line;
            ++(block.live ? live : commented);
        }
        // read_game_header fills setup.choices from the header; the current choices are then read
        // from the file through a fresh descriptor.
        Unfailed(read_game_header(setup));
        unique_fd fd(open(path.c_str(), O_RDONLY));
        Unfailed(read_current_choices_from(setup.settings, setup.choices, fd.fd));
        for (const Group &group : file.groups) {
            const struct group *shown = setup.choices.find_group(group.name);
            // A group that the program does not show counts as having no current choice.
            std::optional<std::string> program = shown ? shown->current : std::nullopt;
            EXPECT_EQ(program, ParsersChoice(group, blocks, *read,
                                             Unfailed(read_setting(setup, group.name.c_str()))))
                << group.name;
        }
        // Cleared so that the next reading, below or in the next round, starts from an empty
        // catalogue.
        setup.choices = catalogue();

        // Two picks per file, the second made on what the first left.
        for (int p = 0; p < 2; ++p) {
            const Group &group = file.groups[random() % file.groups.size()];
            const std::string &choice = group.choices[random() % group.choices.size()];
            SCOPED_TRACE(group.name + "=" + choice);
            // before is kept to compare with the file after the pick, and to learn what the parser
            // read before it.
            std::string before = read_file(path);
            Unfailed(read_game_header(setup));
            pick_result result =
                Unfailed(pick_choice(setup, group.name.c_str(), choice.c_str())).result;
            setup.choices = catalogue();
            std::string after = read_file(path);
            // A refused pick must leave every byte as it was; the unchanged file then goes to the
            // next pick.
            if (result == pick_result::refused) {
                EXPECT_EQ(after, before);
                ++refused;
                continue;
            }
            // Any other result must leave a file that the parser accepts and reads as the checks
            // below expect.
            ASSERT_NE(result, pick_result::write_failed);
            std::optional<std::set<long>> now = ElementLines(after);
            ASSERT_TRUE(now) << "the pick made the file unreadable:\n" << after;
            // The <u/> elements stand beside markers, so the lines on which the parser reads them
            // must be the same before and after.
            EXPECT_EQ(ElementLines(after, "u"), ElementLines(before, "u"))
                << "text beside a marker moved into or out of a comment:\n"
                << after;
            std::vector<Block> blocks_after = ProgramBlocks(path);
            // The program shows the choice that the parser's reading makes current.
            Unfailed(read_game_header(setup));
            unique_fd again(open(path.c_str(), O_RDONLY));
            Unfailed(read_current_choices_from(setup.settings, setup.choices, again.fd));
            const struct group *shown = setup.choices.find_group(group.name);
            std::optional<std::string> program = shown ? shown->current : std::nullopt;
            EXPECT_EQ(program, ParsersChoice(group, blocks_after, *now,
                                             Unfailed(read_setting(setup, group.name.c_str()))));
            setup.choices = catalogue();
            // was always holds a value: before is either the generated file, accepted above, or
            // the first pick's result, accepted at its own check.
            std::optional<std::set<long>> was = ElementLines(before);
            for (const Block &block : blocks_after) {
                bool mine = false;
                // Generated blocks name choices of one group only, so a block naming any choice of
                // the picked group is that group's.
                for (const std::string &other : group.choices) mine |= Names(block, other);
                if (!mine) {
                    // Other groups' blocks keep exactly the reading they had before the pick.
                    EXPECT_EQ(now->count(block.line + 1), was->count(block.line + 1))
                        << "another group's block on line " << block.line << " of\n"
                        << after;
                    continue;
                }
                // The group's blocks are read exactly when they name the picked choice; a block
                // naming two choices of the group is read when either is picked.
                EXPECT_EQ(now->count(block.line + 1) > 0, Names(block, choice))
                    << "block on line " << block.line << " of\n"
                    << after;
            }
            // Only switched picks add 1; the other results that got this far add 0.
            switched += result == pick_result::switched;
        }
    }
    // The generator must reach every outcome.
    EXPECT_GT(refused, 10);
    EXPECT_GT(switched, 100);
    EXPECT_GT(live, 100);
    EXPECT_GT(commented, 100);
}

} // namespace

// How one line is taken apart into the pieces of a marker line, in every spacing and
// indentation, and what a switch of it in each form keeps of its bytes.
#include <gtest/gtest.h>
#include <string>

#include "block_lines.h"
#include "single_group_reads.h"
#include "switcher.h"

namespace {

using namespace std::string_literals;

// The line's pieces, each in brackets: lead, opener, words, closer, after; and its kind.
std::string Pieces(const std::string &line) {
    std::string cut;
    line_parts parts = parse_line(line, cut);
    const char *kinds[] = {"plain", "opening", "end", "set"};
    std::string kind = kinds[static_cast<int>(parts.kind)];
    if (parts.kind == line_kind::plain) return kind;
    auto piece = [&](size_t from, size_t to) { return "[" + line.substr(from, to - from) + "]"; };
    return kind + " " + piece(0, parts.lead_end) + piece(parts.lead_end, parts.hash) +
           piece(parts.hash, parts.words_end) + piece(parts.words_end, parts.after) +
           piece(parts.after, line.size());
}

TEST(ParseLine, TakesMarkerLinesApartInAnySpacing) {
    const struct {
        std::string line;
        std::string pieces;
    } cases[] = {
        {"<!-- #low -->", "opening [][<!-- ][#low][ -->][]"},
        {"<!--#low-->", "opening [][<!--][#low][-->][]"},
        {"<!--  #low\t -->  ", "opening [][<!--  ][#low][\t -->][  ]"},
        {"<!-- #low", "opening [][<!-- ][#low][][]"},
        {"<!-- #low  \r", "opening [][<!-- ][#low][][  \r]"},
        {"#low high", "opening [][][#low high][][]"},
        {"  #end -->", "end [  ][][#end][ -->][]"},
        {"\t#end", "end [\t][][#end][][]"},
        {"<!--#end--><a f=\"1\"/>", "end [][<!--][#end][-->][<a f=\"1\"/>]"},
        {"<a/> <!-- #end -->", "end [<a/> ][<!-- ][#end][ -->][]"},
        {"<!-- #set Detail low -->", "set [][<!-- ][#set Detail low][ -->][]"},
        {"#set Detail low\t \r", "set [][][#set Detail low\t][][ \r]"},
        {"#low\0 -->"s, "opening [][][#low][][\0 -->]"s},
        // A set line is where the header reader reads one: after "<" and four bytes too.
        {"<abc #set G low", "set [][<abc ][#set G low][][]"},
        {"<!-- #set G -->", "set [][<!-- ][#set G][ -->][]"},
        // Text before a bare "#", an opener without a "#", header keywords, "##": plain.
        {"x #low", "plain"},
        {"<!-- low #high", "plain"},
        {"<!-- #groups Detail -->", "plain"},
        {"  #set Detail low", "plain"},
        {"x <!-- #set Detail low", "plain"},
        {"<!--#set Detail low-->", "plain"},
        {"##low", "plain"},
        {"<!---->", "plain"},
    };
    for (const auto &c : cases) EXPECT_EQ(Pieces(c.line), c.pieces) << c.line;
}

// One line switched by a pass already inside a block (`inside`), or opening one.
struct SwitchCase {
    const char *what;
    int form;    // 1 commented, 2 live
    bool inside; // the pass is within a block of its choice
    std::string line;
    std::string after; // what the switch writes, without the line end
    bool switched;     // false: refused, the line written as it stands
};

TEST(SwitchLine, KeepsEveryByteButTheMarkersItMustChange) {
    const SwitchCase cases[] = {
        {"opening line commented, closer's blanks go with it", 1, false, "<!--  #A\t-->",
         "<!--  #A", true},
        {"opening line made live keeps its opener's spacing", 2, false, "<!--#A", "<!--#A -->",
         true},
        {"indented bare opening line", 2, false, "  #A", "  <!-- #A -->", true},
        {"trailing blanks stay after the markers", 2, false, "<!-- #A \r", "<!-- #A --> \r", true},
        {"text before the opener stays live", 1, false, "<a/><!-- #A -->", "<a/><!-- #A", true},
        {"commented text after the names stays commented", 2, false, "<!-- #A <b/>",
         "<!-- #A <b/> -->", true},
        {"an element after the closer would be commented", 1, false, "<!-- #A --><b/>",
         "<!-- #A --><b/>", false},
        {"a bare line's element would be commented", 2, false, "#A <b/>", "#A <b/>", false},
        {"end line commented keeps what follows its closer", 1, true, "<!-- #end --><b/>",
         "#end --><b/>", true},
        {"end line made live", 2, true, "#end--><b/>", "<!-- #end--><b/>", true},
        {"indented end line", 1, true, "\t<!-- #end -->  ", "\t#end -->  ", true},
        {"an element before the end line's opener would be commented", 1, true, "<b/><!-- #end -->",
         "<b/><!-- #end -->", false},
        {"an element before an end line already in form", 2, true, "<b/><!-- #end -->",
         "<b/><!-- #end -->", true},
    };
    for (const SwitchCase &c : cases) {
        SCOPED_TRACE(c.what);
        switch_pass pass{c.form, "A", "G", c.inside ? c.form : 0};
        std::string out;
        EXPECT_EQ(switch_one_line(pass, c.line, out), c.switched);
        EXPECT_EQ(out, c.after + "\n");
    }
}

// A set line's value is what the header reader reads: a tab at its end is the name's, so a
// pick replaces it and a name that ends in one comes back whole. An empty name keeps a space
// after the group's, which a closer or a NUL byte right after it would otherwise join. A name that
// holds "-->" would end the line's words there and grow at every pick: the line stays as it stands.
TEST(SwitchLine, ReplacesTheSetLinesValueWhole) {
    const struct {
        const char *name;
        std::string line;
        std::string after;
        bool switched;
    } cases[] = {
        {"A", "#set G low\t", "#set G A", true},
        {"A", "#set G low  \r", "#set G A  \r", true},
        {"low\t", "#set G A ", "#set G low\t ", true},
        {"A", "#set G low\t ", "#set G A ", true},
        {"", "#set G low", "#set G ", true},
        {"", "#set G low -->", "#set G -->", true},
        {"", "#set G low-->", "#set G -->", true},
        {"", "#set G low\0x"s, "#set G \0x"s, true},
        {"-->t", "#set G low", "#set G low", false},
        {"-->t", "#set G -->", "#set G -->", false},
    };
    for (const auto &c : cases) {
        switch_pass pass{2, c.name, "G", 0};
        std::string out;
        EXPECT_EQ(switch_one_line(pass, c.line, out), c.switched) << c.line;
        EXPECT_EQ(out, c.after + "\n") << c.line;
    }
}

} // namespace

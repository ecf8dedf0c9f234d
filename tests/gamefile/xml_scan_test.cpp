// Where the scanner leaves an XML parser after a text, well-formed or not.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "xml_scan.h"

namespace {

xml_place PlaceAfter(const std::string &text) {
    xml_scanner scanner;
    scan_xml(scanner, text.data(), text.size());
    return scanner.place;
}

TEST(XmlScanTest, PlaceAfterEachShape) {
    using p = xml_place;
    const struct {
        const char *text;
        xml_place place;
    } cases[] = {
        {"", p::markup},
        {"<a>text</a> --> ]]> ?>", p::markup},
        {"<!-- open", p::comment},
        {"<!-- closed -->", p::markup},
        {"<!-->", p::comment},
        {"<!--->", p::comment},
        {"<!-- a --->", p::markup},
        // Not well-formed: the comment still ends at its first "-->".
        {"<!-- a -- b -->", p::markup},
        {"<!-- <!-- -->", p::markup},
        {"<![CDATA[ <!-- ]]>", p::markup},
        {"<![CDATA[ --> open", p::cdata},
        {"<![CDATA[ ]] ]>", p::cdata},
        {"<?xml version=\"1.0\"?>", p::markup},
        {"<?note <!-- ?>", p::markup},
        {"<?note -->", p::pi},
        {"<!DOCTYPE a [", p::doctype},
        {"<!DOCTYPE a SYSTEM \">\">", p::markup},
        {"<!DOCTYPE a [ <!-- ] > --> ]>", p::markup},
        {"<!DOCTYPE a [ <!ENTITY e '>]<!--'> <?pi ]> ?> ]>", p::markup},
        {"<!DOCTYPE a [ ] ><!--", p::comment},
        // Not well-formed: a "<!" that opens nothing is text, and an attribute value runs
        // to its closing quote, a "<" in it, which XML forbids there, included.
        {"<!ELEMENT <!-- x", p::comment},
        {"<!x", p::markup},
        {"<a b=\"<!--\">", p::markup},
        {"<a b=\"<!--\"><!--", p::comment},
        {"<a b='\"'>\"<!--", p::comment},
        {"<a b=\"x > y\" c='--> ?>'/><?p", p::pi},
        {"</a><![CDATA[", p::cdata},
        {"< !--", p::markup},
        {"\xEF\xBB\xBF<!-- open", p::comment},
    };
    for (const auto &c : cases) EXPECT_EQ(PlaceAfter(c.text), c.place) << c.text;
}

// Where the parser reads a comment marker as one: in markup outside a tag, and in a
// comment; elsewhere it is text.
TEST(XmlScanTest, MarkersAreReadOnlyInMarkupAndComments) {
    const struct {
        const char *text; // before the marker
        bool read;
    } cases[] = {
        {"", true},
        {"<a>text</a>", true},
        {"<a b=\"x\">", true},
        {"<!-- open", true},
        {"<a", false},
        {"<a b=\"", false},
        {"<a b='x\"", false},
        {"<a\nb=\"x\"\n", false},
        {"<![CDATA[", false},
        {"<?note", false},
        {"<!DOCTYPE a [", false},
        {"<!DOCTYPE a [ <!ENTITY e '", false},
        {"<!DOCTYPE a [ <!-- ", false},
    };
    for (const auto &c : cases) {
        xml_scanner scanner;
        scan_xml(scanner, c.text, strlen(c.text));
        EXPECT_EQ(reads_markers(scanner), c.read) << c.text;
    }
}

// Fed line by line, as the block scan feeds it, the scanner ends where it ends on the
// whole text.
TEST(XmlScanTest, LinesFedOneByOneEndWhereTheWholeTextEnds) {
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!-- ]> -->\n"
                             "]>\n<a><![CDATA[\n<!--\n]]><!--\n-- x\n--><?p\n<!--?>\n<b c=\"\n>\n"
                             "\"\n><!-- x";
    xml_scanner scanner;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        scan_xml(scanner, text.data() + at, end - at);
        at = end;
    }
    EXPECT_EQ(scanner.place, xml_place::comment);
    EXPECT_EQ(PlaceAfter(text), xml_place::comment);
}

} // namespace

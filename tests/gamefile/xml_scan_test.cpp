// Where the scanner leaves an XML parser after a text, well-formed or not.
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
        // Not well-formed: a "<!" that opens nothing is text, and so is a "<" in an
        // attribute value, which XML forbids there.
        {"<!ELEMENT <!-- x", p::comment},
        {"<!x", p::markup},
        {"<a b=\"<!--\">", p::comment},
        {"\xEF\xBB\xBF<!-- open", p::comment},
    };
    for (const auto &c : cases) EXPECT_EQ(PlaceAfter(c.text), c.place) << c.text;
}

// Fed line by line, as the block scan feeds it, the scanner ends where it ends on the
// whole text.
TEST(XmlScanTest, LinesFedOneByOneEndWhereTheWholeTextEnds) {
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!-- ]> -->\n"
                             "]>\n<a><![CDATA[\n<!--\n]]><!--\n-- x\n--><?p\n<!--?>\n<!-- x";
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

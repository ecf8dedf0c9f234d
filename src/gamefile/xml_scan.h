// Where an XML parser stands in the game's file: reading markup, or inside a comment, a
// CDATA section, a processing instruction (the XML declaration among them) or the document
// type declaration. Only XML's lexical rules are followed, so that every reader of the
// file agrees with the game's parser on which lines it reads as markup.
#ifndef SETUP_XML_SCAN_H
#define SETUP_XML_SCAN_H

#include <cstddef>

enum class xml_place : unsigned char {
    markup,  // elements, text and references: what the game reads; tags included
    comment, // from "<!--" to the first "-->"
    cdata,   // from "<![CDATA[" to the first "]]>"
    pi,      // from "<?" to the first "?>"
    doctype, // from "<!DOCTYPE" to its closing ">", internal subset included
};

// How a file that is not well-formed is read: a comment ends at its first "-->" even when
// "--" stands inside it; a "<!" that opens neither a comment, a CDATA section nor a
// document type declaration is text; an attribute value runs to its closing quote, a "<"
// in it included; whatever is left open runs to the end of the file.
struct xml_scanner {
    xml_place place = xml_place::markup;
    // Within markup: whether a start or end tag is open, in which `quote` is the quote that
    // an attribute value opened (or 0).
    bool in_tag = false;
    // Within the document type declaration: the quote that a literal opened (or 0), whether
    // the internal subset is open, and the comment or processing instruction inside it.
    char quote = 0;
    bool in_subset = false;
    xml_place in_declaration = xml_place::markup;
    bool at_start = true; // a byte order mark is skipped there
    long line = 1;        // the line that the scanner has got to, counted from 1
    long opened_line = 0; // where the comment, section or declaration it is in opened
};

// Moves the scanner over [data, data + size). Pieces must end at line ends (or at the end
// of the text): no marker spans a line end, so none is then cut between two pieces.
void scan_xml(xml_scanner &scanner, const char *data, size_t size);

// Whether the parser reads what follows as markup.
inline bool reads_markup(const xml_scanner &scanner) { return scanner.place == xml_place::markup; }

// Whether the parser reads a comment marker that stands here as one: in markup outside a
// tag, or inside a comment. In a tag's attribute value, a CDATA section, a processing
// instruction or the document type declaration (an entity's value among them), it is text.
inline bool reads_markers(const xml_scanner &scanner) {
    return (scanner.place == xml_place::markup && !scanner.in_tag) ||
           scanner.place == xml_place::comment;
}

// The UTF-8 byte order mark, which editors may put before the first line.
constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr size_t BYTE_ORDER_MARK_SIZE = 3;

#endif

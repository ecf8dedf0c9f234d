#include "xml_judge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <string>
#include <unistd.h>
#include <vector>

// The most the parser is handed at once, as much as it reads of a file at a time. It refuses
// ("Huge input lookup") to hold more than 10,000,000 bytes unread, which a long line handed
// whole would make it hold where the game's reader reads on. Fed in such pieces, it holds
// unread only the comment, tag or declaration whose end it waits for.
static const size_t most_at_once = 4000;

struct xml_judge {
    xmlSAXHandler sax;
    xmlParserCtxtPtr parser = nullptr;
    xml_verdict verdict;
    std::vector<comment_depth> *comments = nullptr; // where noted, when asked
    int least_open = 0; // the fewest elements open since the last comment noted
};

// Whether the error ends the reading. Fatal errors do; so does running out of memory, as
// which the tree builder reports a text node over its limit: the parser stops there, and
// the game's reader then finds the rest of the file to be content after the document.
// Warnings, and namespace and validity errors, which leave the file readable, do not.
static bool ends_reading(const xmlError &error) {
    return error.level == XML_ERR_FATAL ||
           (error.level == XML_ERR_ERROR && error.code == XML_ERR_NO_MEMORY);
}

// The parser's words on one line, with the limit named where its words do not name it.
// Some messages go on with a quote of the text, on lines of their own or, for a comment
// that the tree keeps, after a colon; the advice to raise the depth limit is for
// programs, not for the file's author.
static std::string words_of(const xmlError &error) {
    std::string words = error.message ? error.message : "not well-formed";
    words.erase(std::min(words.find('\n'), words.size()));
    words.erase(std::min(words.find(": <!--"), words.size()));
    words.erase(std::min(words.find(" use XML_PARSE_HUGE option"), words.size()));
    while (!words.empty() && words.back() == ' ') words.pop_back();
    if (words == "xmlSAX2Characters: huge text node")
        words = "Huge text node: over " + std::to_string(XML_MAX_TEXT_LENGTH) + " bytes";
    if (words == "internal error: Huge input lookup")
        words = "Huge input lookup: one comment, tag or declaration over " +
                std::to_string(XML_MAX_LOOKUP_LIMIT) + " bytes";
    return words;
}

// The line of the file where the parser stopped. Within an entity's replacement text the
// parser counts lines from the start of that text, in a parser of its own or an input of
// its own; the file's line is then where the document's input stands: at the reference,
// or in the declaration that holds it.
static long line_of(const xml_judge &judge, const xmlError &error, xmlParserCtxtPtr parser) {
    if (parser == judge.parser && parser->inputNr <= 1) return error.line;
    xmlParserCtxtPtr outer = judge.parser;
    if (outer->inputNr >= 1 && outer->inputTab[0]) return outer->inputTab[0]->line;
    return outer->input ? outer->input->line : error.line;
}

// The first error that makes the text unreadable to the game.
static void take_error(void *, xmlErrorPtr error) {
    if (!error || !ends_reading(*error) || !error->ctxt) return;
    auto *parser = static_cast<xmlParserCtxtPtr>(error->ctxt);
    // A parser made for an entity's text carries the document parser's private data.
    auto *judge = static_cast<xml_judge *>(parser->_private);
    if (!judge || !judge->verdict.well_formed) return;
    judge->verdict.well_formed = false;
    judge->verdict.line = line_of(*judge, *error, parser);
    judge->verdict.error = words_of(*error);
}

// The tree builder's end of an element, after which the element's content and what came
// before it among its siblings are freed: the limits concern only the open elements and
// the text node being built, so the whole tree of a large file need not be held. The
// element itself stays as its parent's last child, where the builder looks to join text.
// A parser of an entity's text keeps its tree, which the entity keeps for its references;
// the root element keeps its siblings.
static void end_element(void *context, const xmlChar *name, const xmlChar *prefix,
                        const xmlChar *uri) {
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    xmlNodePtr ended = parser->node;
    xmlSAX2EndElementNs(context, name, prefix, uri);
    auto *judge = static_cast<xml_judge *>(parser->_private);
    // The root's siblings are the document's own: its type declaration among them.
    if (!judge || parser != judge->parser || !ended || !ended->parent ||
        ended->parent->type != XML_ELEMENT_NODE)
        return;
    xmlFreeNodeList(ended->children);
    ended->children = ended->last = nullptr;
    while (xmlNodePtr before = ended->prev) {
        xmlUnlinkNode(before);
        xmlFreeNode(before);
    }
}

static void take_comment(void *context, const xmlChar *text) {
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    xmlSAX2Comment(context, text);
    auto *judge = static_cast<xml_judge *>(parser->_private);
    if (!judge || parser != judge->parser || !judge->comments || parser->inSubset) return;
    long line = parser->input ? parser->input->line : 0;
    judge->comments->push_back({line, parser->nodeNr, judge->least_open});
    judge->least_open = parser->nodeNr;
}

// The parser's own handlers, which build the tree as the game's reader does: its limits
// on nesting and on a text node's length are the tree builder's, and each entity's text
// is parsed once, at its first reference, rather than at every one. None that could fetch
// an external entity or subset.
static void prepare_handler(xmlSAXHandler &sax) {
    memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.endElementNs = end_element;
    sax.comment = take_comment;
    sax.resolveEntity = nullptr;
    sax.externalSubset = nullptr;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = take_error;
}

// The parser stops at its first fatal error, and at a text node over its limit without
// saying that the text is not well-formed.
static bool stopped(const xml_judge &judge) {
    return !judge.verdict.well_formed || judge.parser->instate == XML_PARSER_EOF;
}

static void parse(xml_judge &judge, const char *data, size_t size) {
    while (size > 0 && !stopped(judge)) {
        int piece = static_cast<int>(std::min(size, most_at_once));
        xmlParseChunk(judge.parser, data, piece, 0);
        data += piece;
        size -= piece;
    }
}

void xml_judge_free::operator()(xml_judge *judge) const {
    if (judge->parser) {
        xmlFreeDoc(judge->parser->myDoc);
        judge->parser->myDoc = nullptr;
        xmlFreeParserCtxt(judge->parser);
    }
    delete judge;
}

xml_judge_ptr start_judge() {
    xmlInitParser();
    xml_judge_ptr judge(new xml_judge);
    prepare_handler(judge->sax);
    judge->parser = xmlCreatePushParserCtxt(&judge->sax, nullptr, nullptr, 0, nullptr);
    if (!judge->parser) {
        judge->verdict = {false, 0, "out of memory"};
        return judge;
    }
    judge->parser->_private = judge.get();
    xmlCtxtUseOptions(judge->parser, XML_PARSE_NONET);
    return judge;
}

void watch_comments(xml_judge &judge, std::vector<comment_depth> &seen) { judge.comments = &seen; }

void judge_feed(xml_judge &judge, const char *data, size_t size) {
    // After its first fatal error the parser reads no further.
    if (judge.parser) parse(judge, data, size);
}

xml_verdict judge_finish(xml_judge &judge) {
    if (!judge.parser) return judge.verdict;
    // A parser that stopped before the end read only a part of the text.
    if (stopped(judge) && judge.verdict.well_formed)
        judge.verdict = {false, judge.parser->input ? judge.parser->input->line : 0,
                         "the parser stopped before the end of the text"};
    if (!stopped(judge)) xmlParseChunk(judge.parser, nullptr, 0, 1);
    if (!judge.parser->wellFormed && judge.verdict.well_formed)
        judge.verdict = {false, judge.parser->input ? judge.parser->input->line : 0,
                         "not well-formed"};
    return judge.verdict;
}

std::optional<xml_verdict> judge_file(int fd) {
    xml_judge_ptr judge = start_judge();
    std::vector<char> buffer(64 * 1024);
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0 || !judge->verdict.well_formed) break;
        judge_feed(*judge, buffer.data(), n);
        at += n;
    }
    return judge_finish(*judge);
}

bool markup_surely_fits(size_t size) { return size + 2 * most_at_once < XML_MAX_LOOKUP_LIMIT; }

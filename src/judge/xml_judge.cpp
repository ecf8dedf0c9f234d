#include "xml_judge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libxml/parser.h>
#include <unistd.h>
#include <vector>

struct xml_judge {
    xmlSAXHandler sax;
    xmlParserCtxtPtr parser = nullptr;
    xml_verdict verdict;
};

// The first error that makes the text not well-formed; warnings, and namespace and
// validity errors, which leave it readable, are not counted.
static void take_error(void *, xmlErrorPtr error) {
    if (!error || error->level != XML_ERR_FATAL || !error->ctxt) return;
    auto *parser = static_cast<xmlParserCtxtPtr>(error->ctxt);
    auto *judge = static_cast<xml_judge *>(parser->_private);
    if (!judge || !judge->verdict.well_formed) return;
    judge->verdict.well_formed = false;
    judge->verdict.line = error->line;
    // Its first line: some messages go on with a quote of the text on lines of their own.
    std::string words = error->message ? error->message : "not well-formed";
    words.erase(std::min(words.find('\n'), words.size()));
    while (!words.empty() && words.back() == ' ') words.pop_back();
    judge->verdict.error = words;
}

// The parser's own handlers for the document and its declarations, so that entities
// declared in the internal subset are known; none for content, so that no tree is built;
// none that could fetch an external entity or subset.
static void prepare_handler(xmlSAXHandler &sax) {
    memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = nullptr;
    sax.endElementNs = nullptr;
    sax.startElement = nullptr;
    sax.endElement = nullptr;
    sax.characters = nullptr;
    sax.ignorableWhitespace = nullptr;
    sax.cdataBlock = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.reference = nullptr;
    sax.resolveEntity = nullptr;
    sax.externalSubset = nullptr;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = take_error;
}

static void parse(xml_judge &judge, const char *data, size_t size) {
    while (size > 0 && judge.verdict.well_formed) {
        int piece = size > (1 << 30) ? 1 << 30 : static_cast<int>(size);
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

void judge_feed(xml_judge &judge, const char *data, size_t size) {
    // After its first fatal error the parser reads no further.
    if (judge.parser) parse(judge, data, size);
}

xml_verdict judge_finish(xml_judge &judge) {
    if (judge.parser && judge.verdict.well_formed) {
        xmlParseChunk(judge.parser, nullptr, 0, 1);
        if (!judge.parser->wellFormed && judge.verdict.well_formed)
            judge.verdict = {false, judge.parser->input ? judge.parser->input->line : 0,
                             "not well-formed"};
    }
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

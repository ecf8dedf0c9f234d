// Whether the game's XML parser accepts a text: a real parser (libxml2) reads it as it is
// written, as the game reads its file: building the tree, without substituting entities,
// loading a DTD or using the network, and within the parser's own limits (on entity
// expansion, on nesting depth, on a text node's length).
#ifndef SETUP_XML_JUDGE_H
#define SETUP_XML_JUDGE_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xml_verdict {
    bool well_formed = true;
    long line = 0;     // of the first error; within an entity's text, of the reference
                       // to it or the declaration that holds it
    std::string error; // the parser's words for it, on one line
};

// A comment that the parser read in the document (not in the type declaration, nor in an
// entity's text): the line it ends on, the number of elements open around it, and the
// fewest that were open since the comment before it (or the start).
struct comment_depth {
    long line;
    int depth;
    int least_since_last;
};

// A judgement under way, fed the text in pieces of any size.
struct xml_judge;
struct xml_judge_free {
    void operator()(xml_judge *judge) const;
};
using xml_judge_ptr = std::unique_ptr<xml_judge, xml_judge_free>;

xml_judge_ptr start_judge();
// Has the judge note each comment it reads in `seen`, which outlives the judgement.
void watch_comments(xml_judge &judge, std::vector<comment_depth> &seen);
void judge_feed(xml_judge &judge, const char *data, size_t size);
// The verdict on the whole text fed; the judge is spent.
xml_verdict judge_finish(xml_judge &judge);

// Whether one comment, tag or declaration of `size` bytes is within what the parser holds
// unread, wherever the pieces it is fed end; a longer one may be refused.
bool markup_surely_fits(size_t size);

// The verdict on the file open on `fd`, read from its start without moving its offset;
// none when it cannot be read.
std::optional<xml_verdict> judge_file(int fd);

#endif

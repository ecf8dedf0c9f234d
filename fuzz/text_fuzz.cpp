// Feeds arbitrary text to the word and line helpers and checks that they only cut the
// string they are given and lose no byte they do not mean to drop, and to the marker-line
// parser, whose pieces must lie where it says.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "block_lines.h"
#include "fuzz_support.h"
#include "text_helpers.h"

// The helpers work on C strings: the text before the first NUL byte.
static std::string as_c_string(std::string_view data) {
    return std::string(data.substr(0, data.find('\0')));
}

// `result` points into `buffer` at or before its original terminator, and what it holds
// is still the original text from there on.
static void require_inside(const std::string &original, const char *buffer, const char *result) {
    require(result >= buffer && result <= buffer + original.size(), "result lies in the string");
    size_t at = result - buffer;
    require(original.compare(at, std::string::npos, result) == 0,
            "the text behind the result is untouched");
}

// Walking a word list hands out every space-separated piece but an empty last one, so
// joining the pieces with spaces gives the list back (less a single trailing space).
static void check_word_walk(const std::string &original) {
    std::string buffer = original;
    std::string joined;
    bool first = true;
    for (char *words = buffer.data(), *rest; (rest = next_parm(words)); words = rest) {
        require_inside(original, buffer.data(), rest);
        joined += (first ? "" : " ") + std::string(words);
        first = false;
    }
    std::string expected = original;
    if (!expected.empty() && expected.back() == ' ') expected.pop_back();
    require(joined == expected, "the word walk hands out every piece in order");
}

static void check_chomp(const std::string &original) {
    std::string buffer = original;
    chomp(buffer.data());
    std::string kept = buffer.c_str();
    require(original.compare(0, kept.size(), kept) == 0, "chomp keeps a prefix");
    require(original.find_first_not_of("\r\n ", kept.size()) == std::string::npos,
            "chomp removes only line ends and spaces");
    require(kept.empty() || !strchr("\r\n ", kept.back()), "chomp removes all of them");
}

// A marker line's pieces lie in order within the line: a lead, an opener that is "<!--"
// and blanks, words from a "#", a closer that is blanks and "-->", and what follows; a line
// taken apart has a first word and is marker or set only when it starts with "#".
static void check_marker_parts(std::string_view line) {
    std::string cut;
    line_parts parts = parse_line(line, cut);
    if (!parts.W) {
        require(parts.kind == line_kind::plain, "a line without words is plain");
        return;
    }
    require(parts.lead_end <= parts.hash && parts.hash < parts.words_end &&
                parts.words_end <= parts.after && parts.after <= line.size() &&
                parts.names_end <= parts.words_end,
            "the pieces lie in order within the line");
    require(line[parts.hash] == '#', "the words start with a #");
    // A set line stands where the header reader reads one: at the line's start, or after a
    // "<" and four more bytes.
    if (parts.kind == line_kind::set) {
        require(parts.lead_end == 0 && (parts.hash == 0 || (parts.hash == 5 && line[0] == '<')),
                "a set line's # starts the line or follows its first five bytes");
        return;
    }
    std::string_view opener = line.substr(parts.lead_end, parts.hash - parts.lead_end);
    require(!parts.opener() || (opener.substr(0, 4) == "<!--" &&
                                opener.find_first_not_of(" \t", 4) == std::string_view::npos),
            "an opener is <!-- and blanks");
    std::string_view closer = line.substr(parts.words_end, parts.after - parts.words_end);
    require(!parts.closer() || (closer.size() >= 3 && closer.substr(closer.size() - 3) == "-->" &&
                                closer.find_first_not_of(" \t") == closer.size() - 3),
            "a closer is blanks and -->");
    require(parts.opener() ||
                line.substr(0, parts.hash).find_first_not_of(" \t") == std::string_view::npos,
            "only blanks stand before a bare #");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text = as_c_string(as_text(data, size));
    check_word_walk(text);
    check_chomp(text);
    check_marker_parts(as_text(data, size));
    return 0;
}

#include "xml_scan.h"

#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

static bool starts_with(const char *p, const char *stop, std::string_view text) {
    return size_t(stop - p) >= text.size() && memcmp(p, text.data(), text.size()) == 0;
}

// The first `first` from `p` on that `second` or `other` follows, or `stop`. Sixteen bytes
// are tested at a time on x86-64: a large file is mostly text between markers.
static const char *find_pair(const char *p, const char *stop, char first, char second, char other) {
#ifdef __SSE2__
    const __m128i one = _mm_set1_epi8(first);
    const __m128i two = _mm_set1_epi8(second), three = _mm_set1_epi8(other);
    for (; stop - p > 16; p += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        __m128i next = _mm_or_si128(_mm_cmpeq_epi8(after, two), _mm_cmpeq_epi8(after, three));
        int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(bytes, one), next));
        if (hits) return p + __builtin_ctz(hits);
    }
#endif
    for (; p + 1 < stop; ++p)
        if (p[0] == first && (p[1] == second || p[1] == other)) return p;
    return stop;
}

// Whether `c`, after a "<", starts a tag: a name, or the "/" of an end tag.
static bool starts_tag(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' ||
           byte == ':' || byte == '/' || byte >= 0x80;
}

// Markup: up to the next "<" that opens something: a tag, or with "!" or "?" what else.
static const char *scan_markup(xml_scanner &scanner, const char *p, const char *stop) {
    p = static_cast<const char *>(memchr(p, '<', stop - p));
    if (!p || stop - p < 2) return stop;
    if (starts_tag(p[1])) {
        scanner.in_tag = true;
        return p + 2;
    }
    if (p[1] == '?') {
        scanner.place = xml_place::pi;
        return p + 2;
    }
    if (starts_with(p, stop, "<!--")) {
        scanner.place = xml_place::comment;
        return p + 4;
    }
    if (starts_with(p, stop, "<![CDATA[")) {
        scanner.place = xml_place::cdata;
        return p + 9;
    }
    if (starts_with(p, stop, "<!DOCTYPE")) {
        scanner.place = xml_place::doctype;
        return p + 9;
    }
    return p + 1;
}

// A start or end tag: up to its ">", which its attribute values' quotes hide.
static const char *scan_tag(xml_scanner &scanner, const char *p, const char *stop) {
    for (; p < stop; ++p) {
        if (scanner.quote) {
            auto closing = static_cast<const char *>(memchr(p, scanner.quote, stop - p));
            if (!closing) return stop;
            scanner.quote = 0;
            p = closing;
        } else if (*p == '"' || *p == '\'') {
            scanner.quote = *p;
        } else if (*p == '>') {
            scanner.in_tag = false;
            return p + 1;
        }
    }
    return stop;
}

// A comment, CDATA section or processing instruction: up to the first `closer`.
static const char *scan_to_closer(xml_scanner &scanner, const char *p, const char *stop,
                                  std::string_view closer) {
    for (;;) {
        p = find_pair(p, stop, closer[0], closer[1], closer[1]);
        if (p == stop) return stop;
        if (starts_with(p, stop, closer)) {
            scanner.place = xml_place::markup;
            return p + closer.size();
        }
        ++p; // "--" without ">": the comment goes on to the first "-->"
    }
}

// The document type declaration, byte by byte: it is short, and its literals, comments
// and processing instructions each hide the markers of the others.
static const char *scan_doctype(xml_scanner &scanner, const char *p, const char *stop) {
    for (; p < stop; ++p) {
        char c = *p;
        if (scanner.quote) {
            if (c == scanner.quote) scanner.quote = 0;
        } else if (scanner.in_declaration == xml_place::comment) {
            if (starts_with(p, stop, "-->")) {
                scanner.in_declaration = xml_place::markup;
                p += 2;
            }
        } else if (scanner.in_declaration == xml_place::pi) {
            if (starts_with(p, stop, "?>")) {
                scanner.in_declaration = xml_place::markup;
                p += 1;
            }
        } else if (c == '"' || c == '\'') {
            scanner.quote = c;
        } else if (scanner.in_subset) {
            if (starts_with(p, stop, "<!--")) {
                scanner.in_declaration = xml_place::comment;
                p += 3;
            } else if (starts_with(p, stop, "<?")) {
                scanner.in_declaration = xml_place::pi;
                p += 1;
            } else if (c == ']') {
                scanner.in_subset = false;
            }
        } else if (c == '[') {
            scanner.in_subset = true;
        } else if (c == '>') {
            scanner.place = xml_place::markup;
            return p + 1;
        }
    }
    return stop;
}

// The number of line ends in [p, stop). On x86-64 sixteen bytes at a time, each lane
// counting up to 255 of them before the lanes are added up.
static long count_lines(const char *p, const char *stop) {
    long count = 0;
#ifdef __SSE2__
    const __m128i nl = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    while (stop - p >= 16) {
        __m128i lanes = zero;
        for (int round = 0; round < 255 && stop - p >= 16; ++round, p += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, nl));
        }
        __m128i sums = _mm_sad_epu8(lanes, zero);
        count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; p < stop; ++p) count += *p == '\n';
    return count;
}

void scan_xml(xml_scanner &scanner, const char *data, size_t size) {
    const char *p = data, *stop = data + size;
    if (scanner.at_start && size > 0) {
        scanner.at_start = false;
        if (starts_with(p, stop, BYTE_ORDER_MARK)) p += BYTE_ORDER_MARK_SIZE;
    }
    while (p < stop) {
        const char *from = p;
        const bool in_markup = scanner.place == xml_place::markup;
        switch (scanner.place) {
        case xml_place::markup:
            p = scanner.in_tag ? scan_tag(scanner, p, stop) : scan_markup(scanner, p, stop);
            break;
        case xml_place::comment:
            p = scan_to_closer(scanner, p, stop, "-->");
            break;
        case xml_place::cdata:
            p = scan_to_closer(scanner, p, stop, "]]>");
            break;
        case xml_place::pi:
            p = scan_to_closer(scanner, p, stop, "?>");
            break;
        case xml_place::doctype:
            p = scan_doctype(scanner, p, stop);
            break;
        }
        scanner.line += count_lines(from, p);
        // No opener spans a line end: it lies on the line the step ended on.
        if (in_markup && scanner.place != xml_place::markup) scanner.opened_line = scanner.line;
    }
}

// Game files in other encodings and line ends, made by the C library and by plain loops
// rather than by the code under test, for the tests and the fuzz targets that hold the
// program's reading of each form against its reading of UTF-8 with LF ends.
#ifndef SETUP_TESTS_TEXT_ENCODINGS_H
#define SETUP_TESTS_TEXT_ENCODINGS_H

#include <iconv.h>
#include <optional>
#include <string>

// `text` (UTF-8) in `encoding`; none where `text` is no UTF-8.
inline std::optional<std::string> Converted(const std::string &text, const char *encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    std::string out(text.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(text.data()), *at = out.data();
    size_t in_left = text.size(), out_left = out.size();
    bool converted = iconv(cd, &in, &in_left, &at, &out_left) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!converted) return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
}

// Each line of `text` (LF ends) given the end that `end_of` chooses for its number.
template <typename EndOf> std::string WithEnds(const std::string &text, EndOf end_of) {
    std::string out;
    size_t line = 0;
    for (char c : text) {
        if (c == '\n')
            out += end_of(line++);
        else
            out += c;
    }
    return out;
}

inline std::string Crlf(const std::string &text) {
    return WithEnds(text, [](size_t) { return "\r\n"; });
}

inline std::string CrOnly(const std::string &text) {
    return WithEnds(text, [](size_t) { return "\r"; });
}

// LF, CRLF and CR in turn.
inline std::string MixedEnds(const std::string &text) {
    return WithEnds(text, [](size_t line) {
        const char *ends[] = {"\n", "\r\n", "\r"};
        return ends[line % 3];
    });
}

#endif

// The game file's encoding and line ends: found once, decoded once where the file is not
// UTF-8 with LF ends, and given back to every line that the switcher writes.
#include "text_form.h"

#include <cerrno>
#include <cstring>
#include <glib/gi18n.h>
#include <sys/mman.h>
#include <unistd.h>

#include "report.h"

namespace {

// The mark or the first bytes of the file: what the game's parser reads it as, or why the
// program does not read it as the parser does.
struct encoding_guess {
    text_encoding encoding = text_encoding::utf8;
    size_t mark = 0;               // bytes of the UTF-16 mark (decoded as U+FEFF all the same)
    const char *refusal = nullptr; // a phrase, when the program cannot read it
};

bool starts_with(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

encoding_guess guess_encoding(std::string_view start) {
    using namespace std::string_view_literals;
    if (starts_with(start, "\0\0\xFE\xFF"sv) || starts_with(start, "\xFF\xFE\0\0"sv))
        /* TRANSLATORS: this and the next phrases say why the game file cannot be read; they
           end the message "Unable to read %1$s: %2$s." */
        return {text_encoding::utf8, 0, N_("it is in UTF-32, which this program does not read")};
    if (starts_with(start, "\xFE\xFF"sv)) return {text_encoding::utf16be, 2, nullptr};
    if (starts_with(start, "\xFF\xFE"sv)) return {text_encoding::utf16le, 2, nullptr};
    // "<?" or "<!" in UTF-16 or UTF-32 without a mark: the parser guesses the encoding from
    // the first character where it can, and a file begun so is meant as one of them.
    for (std::string_view unmarked : {"<\0?\0"sv, "\0<\0?"sv, "<\0!\0"sv, "\0<\0!"sv, "\0\0\0<"sv,
                                      "<\0\0\0"sv, "\0\0<\0"sv, "\0<\0\0"sv})
        if (starts_with(start, unmarked))
            return {text_encoding::utf8, 0,
                    N_("it looks like UTF-16 or UTF-32 without a byte order mark, which this "
                       "program does not read")};
    if (starts_with(start, "\x4C\x6F\xA7\x94"sv))
        return {text_encoding::utf8, 0, N_("it is in EBCDIC, which this program does not read")};
    return {};
}

void append_utf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf16(std::string &out, char16_t unit, text_encoding encoding) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    if (encoding == text_encoding::utf16le) {
        out += low;
        out += high;
    } else {
        out += high;
        out += low;
    }
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// UTF-16 into UTF-8, the mark included. A refusal names the line of the broken pair.
or_failure<std::string> utf16_to_utf8(std::string_view bytes, text_encoding encoding) {
    if (bytes.size() % 2 != 0) return failure{_("it is in UTF-16 but ends in half a character")};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    auto unit_at = [&](size_t i) -> char32_t {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return encoding == text_encoding::utf16le ? (b << 8 | a) : (a << 8 | b);
    };
    long line = 1;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        char32_t unit = unit_at(i);
        if (unit == '\n' || (unit == '\r' && (i + 2 >= bytes.size() || unit_at(i + 2) != '\n')))
            ++line;
        if (is_high_surrogate(unit) && i + 2 < bytes.size() && is_low_surrogate(unit_at(i + 2))) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00);
            i += 2;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            /* TRANSLATORS: %ld is a line of the game file; a surrogate is half of a
               character that UTF-16 writes in two parts. */
            return failure{formatted(_("it is in UTF-16 but line %ld holds half a surrogate "
                                       "pair, which is no character"),
                                     line)};
        }
        append_utf8(out, unit);
    }
    return out;
}

// Every CR and CRLF into an LF, each end noted in order.
void normalise_line_ends(decoded_text &decoded) {
    std::string &text = decoded.text;
    std::vector<line_end> &ends = decoded.form.ends;
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            bool crlf = i + 1 < text.size() && text[i + 1] == '\n';
            ends.push_back(crlf ? line_end::crlf : line_end::cr);
            i += crlf;
            c = '\n';
        } else if (c == '\n') {
            ends.push_back(line_end::lf);
        }
        text[kept++] = c;
    }
    text.resize(kept);
}

// The number of bytes of the UTF-8 sequence that starts with `lead`; 0 when none does.
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF5) return 4;
    return 0;
}

// The code point of a whole UTF-8 sequence; 0xFFFFFFFF when it is none.
char32_t decode_sequence(std::string_view sequence) {
    static const unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(sequence[0]) & lead_bits[sequence.size()];
    for (size_t i = 1; i < sequence.size(); ++i) {
        auto next = static_cast<unsigned char>(sequence[i]);
        if ((next & 0xC0) != 0x80) return 0xFFFFFFFF;
        c = c << 6 | (next & 0x3F);
    }
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[sequence.size()] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return 0xFFFFFFFF;
    return c;
}

void append_end(std::string &out, line_end end, text_encoding encoding) {
    auto put = [&](char c) {
        if (encoding == text_encoding::utf8)
            out += c;
        else
            append_utf16(out, c, encoding);
    };
    if (end != line_end::lf) put('\r');
    if (end != line_end::cr) put('\n');
}

void append_code_point(std::string &out, char32_t c, text_encoding encoding) {
    if (c < 0x10000) return append_utf16(out, static_cast<char16_t>(c), encoding);
    c -= 0x10000;
    append_utf16(out, static_cast<char16_t>(0xD800 + (c >> 10)), encoding);
    append_utf16(out, static_cast<char16_t>(0xDC00 + (c & 0x3FF)), encoding);
}

// The end that the encoder gives its next line: the file's own, or, for a line the file
// did not have, the last end it had.
line_end next_end(text_encoder &encoder) {
    const std::vector<line_end> &ends = encoder.form->ends;
    size_t line = encoder.line++;
    if (line < ends.size()) return ends[line];
    return ends.empty() ? line_end::lf : ends.back();
}

void encode_utf8(text_encoder &encoder, const char *data, size_t size, std::string &out) {
    while (size > 0) {
        auto nl = static_cast<const char *>(memchr(data, '\n', size));
        size_t run = nl ? nl - data : size;
        out.append(data, run);
        if (!nl) return;
        append_end(out, next_end(encoder), text_encoding::utf8);
        data += run + 1;
        size -= run + 1;
    }
}

void encode_utf16(text_encoder &encoder, const char *data, size_t size, std::string &out) {
    text_encoding encoding = encoder.form->encoding;
    for (size_t i = 0; i < size && !encoder.broken; ++i) {
        char c = data[i];
        if (encoder.partial.empty() && c == '\n') {
            append_end(out, next_end(encoder), encoding);
            continue;
        }
        encoder.partial += c;
        size_t length = sequence_length(static_cast<unsigned char>(encoder.partial[0]));
        if (length == 0) encoder.broken = true;
        if (encoder.broken || encoder.partial.size() < length) continue;
        char32_t point = decode_sequence(encoder.partial);
        encoder.partial.clear();
        if (point == 0xFFFFFFFF)
            encoder.broken = true;
        else
            append_code_point(out, point, encoding);
    }
}

// Whether the bytes in [at, end of file) of `fd` hold a carriage return; false with
// `failed_read` set when they cannot be read.
bool holds_carriage_return(int fd, bool &failed_read) {
    std::vector<char> buffer(64 * 1024);
    for (off_t at = 0;;) {
        ssize_t n;
        do n = pread(fd, buffer.data(), buffer.size(), at);
        while (n < 0 && errno == EINTR);
        failed_read = n < 0;
        if (n <= 0) return false;
        if (memchr(buffer.data(), '\r', n)) return true;
        at += n;
    }
}

bool read_all_from_start(int fd, std::string &bytes) {
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        ssize_t n;
        do n = pread(fd, buffer, sizeof buffer, at);
        while (n < 0 && errno == EINTR);
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, n);
        at += n;
    }
}

failure unreadable_form(const char *name, const std::string &reason) {
    /* TRANSLATORS: %1$s is the game file's name, %2$s one of the phrases that say why it
       cannot be read. */
    failure refusal = failed(_("Unable to read %1$s: %2$s.\n"), name, reason.c_str());
    refusal.advice = _("Save the file as UTF-8, or as UTF-16 with a byte order mark.");
    return refusal;
}

} // namespace

or_failure<decoded_text> decode_text(std::string_view bytes) {
    encoding_guess guess = guess_encoding(bytes.substr(0, 4));
    if (guess.refusal) return failure{_(guess.refusal)};
    decoded_text decoded;
    decoded.form.encoding = guess.encoding;
    if (guess.encoding == text_encoding::utf8) {
        decoded.text.assign(bytes);
    } else {
        or_failure<std::string> text = utf16_to_utf8(bytes, guess.encoding);
        if (!text.ok()) return text.error();
        decoded.text = std::move(*text);
    }
    decoded.form.plain =
        guess.encoding == text_encoding::utf8 && decoded.text.find('\r') == std::string::npos;
    if (!decoded.form.plain) normalise_line_ends(decoded);
    return decoded;
}

void encode_text(text_encoder &encoder, const char *data, size_t size, std::string &out) {
    if (encoder.form->encoding == text_encoding::utf8)
        encode_utf8(encoder, data, size, out);
    else
        encode_utf16(encoder, data, size, out);
}

bool encoding_finished(const text_encoder &encoder) {
    return !encoder.broken && encoder.partial.empty();
}

or_failure<game_text> read_game_text(int fd, const char *name) {
    game_text text;
    text.file = fd;
    char start[4];
    ssize_t n;
    do n = pread(fd, start, sizeof start, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) return failed(_("Unable to read from %s\n"), name);
    encoding_guess guess = guess_encoding(std::string_view(start, n));
    if (guess.refusal) return unreadable_form(name, _(guess.refusal));
    if (guess.encoding == text_encoding::utf8) {
        bool failed_read = false;
        bool has_cr = holds_carriage_return(fd, failed_read);
        if (failed_read) return failed(_("Unable to read from %s\n"), name);
        if (!has_cr) return text;
    }
    std::string bytes;
    if (!read_all_from_start(fd, bytes)) return failed(_("Unable to read from %s\n"), name);
    or_failure<decoded_text> decoded = decode_text(bytes);
    if (!decoded.ok()) return unreadable_form(name, decoded.error().message);
    text.form = std::move(decoded->form);
    text.decoded = unique_fd(memfd_create("game-text", MFD_CLOEXEC));
    if (!text.decoded || !write_all(text.decoded.fd, decoded->text.data(), decoded->text.size()) ||
        lseek(text.decoded.fd, 0, SEEK_SET) != 0)
        return failed(_("Unable to read from %s\n"), name);
    return text;
}

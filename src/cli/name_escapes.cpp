#include "name_escapes.h"

#include <glib.h>

namespace {

// Which bytes a form escapes.
struct escape_rule {
    bool backslash;    // a backslash as \\, since the form is read back
    bool cell_breaks;  // a tab and a line feed, which split cells and lines
    bool invisible;    // every other control byte and each byte not part of valid UTF-8
    bool equals;       // "=" as \=: the name is a group, which the first "=" ends
    bool leading_hash; // a "#" that starts the name as \#: a group starts a line
    bool end_spaces;   // a space at either end, which the reader would trim
    size_t most;       // characters written before the rest is cut
};

// The letter of the escape of a byte that has one of its own; 0 for any other byte.
char letter_of(char c) {
    switch (c) {
    case '\\':
        return '\\';
    case '\t':
        return 't';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\0':
        return '0';
    default:
        return 0;
    }
}

void append_hex(std::string &out, unsigned char byte) {
    static const char DIGITS[] = "0123456789ABCDEF";
    out += "\\x";
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 15];
}

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// The length of the UTF-8 character that starts at `at`; 0 when none valid starts there.
size_t utf8_length(std::string_view text, size_t at) {
    const char *start = text.data() + at;
    gunichar c = g_utf8_get_char_validated(start, static_cast<gssize>(text.size() - at));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return 0;
    return static_cast<size_t>(g_utf8_next_char(start) - start);
}

bool escapes_by_letter(char byte, const escape_rule &rule) {
    if (byte == '\\') return rule.backslash;
    if (byte == '\t' || byte == '\n') return rule.cell_breaks;
    return letter_of(byte) && rule.invisible;
}

bool escapes_by_itself(std::string_view text, size_t at, const escape_rule &rule) {
    return (text[at] == '=' && rule.equals) || (text[at] == '#' && at == 0 && rule.leading_hash);
}

// Appends the character at `at` as the rule writes it; the number of bytes it takes.
size_t append_character(std::string &out, std::string_view text, size_t at,
                        const escape_rule &rule) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    size_t length = byte < 0x80 ? 1 : utf8_length(text, at);
    bool at_an_end = at == 0 || at + 1 == text.size();
    if (escapes_by_letter(text[at], rule)) {
        out += '\\';
        out += letter_of(text[at]);
    } else if (escapes_by_itself(text, at, rule)) {
        out += '\\';
        out += text[at];
    } else if ((rule.invisible && (is_control(byte) || length == 0)) ||
               (byte == ' ' && at_an_end && rule.end_spaces)) {
        append_hex(out, byte);
    } else {
        out.append(text, at, length ? length : 1);
    }
    return length ? length : 1;
}

std::string escaped(std::string_view text, const escape_rule &rule) {
    std::string out;
    size_t at = 0;
    for (size_t written = 0; at < text.size() && written < rule.most; ++written)
        at += append_character(out, text, at, rule);
    if (at < text.size()) out += "…";
    return out;
}

bool is_hex_digit(char c) { return g_ascii_isxdigit(c); }

// The length of the escape that starts at `at`, with the byte it stands for in `byte`; 0
// when no escape starts there.
size_t escape_at(std::string_view text, size_t at, char &byte) {
    if (text[at] != '\\' || at + 1 == text.size()) return 0;
    switch (char letter = text[at + 1]) {
    case '\\':
    case '=':
    case '#':
        byte = letter;
        return 2;
    case 't':
        byte = '\t';
        return 2;
    case 'n':
        byte = '\n';
        return 2;
    case 'r':
        byte = '\r';
        return 2;
    case 'x':
        if (at + 3 >= text.size() || !is_hex_digit(text[at + 2]) || !is_hex_digit(text[at + 3]))
            return 0;
        byte = static_cast<char>(g_ascii_xdigit_value(text[at + 2]) * 16 +
                                 g_ascii_xdigit_value(text[at + 3]));
        return byte == '\0' ? 0 : 4;
    default:
        return 0;
    }
}

} // namespace

std::string profile_form(std::string_view name, name_role role) {
    bool group = role == name_role::group;
    return escaped(name, {true, true, true, group, group, true, std::string_view::npos});
}

std::string list_form(std::string_view name) {
    return escaped(name, {true, true, false, false, false, false, std::string_view::npos});
}

std::string shown(std::string_view text, size_t most) {
    return escaped(text, {false, true, true, false, false, false, most});
}

size_t split_point(std::string_view text) {
    char byte;
    for (size_t at = 0; at < text.size();) {
        if (size_t length = escape_at(text, at, byte))
            at += length;
        else if (text[at] == '=')
            return at;
        else
            ++at;
    }
    return std::string_view::npos;
}

std::string unescaped(std::string_view text) {
    std::string name;
    char byte;
    for (size_t at = 0; at < text.size();) {
        if (size_t length = escape_at(text, at, byte)) {
            name += byte;
            at += length;
        } else {
            name += text[at++];
        }
    }
    return name;
}

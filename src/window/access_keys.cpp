/*
 * Gives the window's labels GTK mnemonic keys that do not clash. with_access_key picks a free
 * letter or digit, preferring one at a word's start, doubles the underscores and adds the picked
 * key to the shared set. take_access_key_of adds the key of a label that is already marked, so
 * both functions draw from one set.
 */
#include "access_keys.h"

#include <glib.h>

// The byte offset of the character that should give the key, or npos.
static size_t key_position(const std::string &text, const taken_keys &taken) {
    // The first sweep accepts only a word's start and the second accepts any free letter or digit.
    // For "Save as" with s taken, the first sweep picks the a of "as".
    for (bool word_starts_only : {true, false}) {
        bool word_start = true;
        for (const char *at = text.c_str(); *at; at = g_utf8_next_char(at)) {
            gunichar c = g_utf8_get_char(at);
            bool free_key = g_unichar_isalnum(c) && !taken.count(g_unichar_tolower(c));
            if (free_key && (word_start || !word_starts_only)) return at - text.c_str();
            word_start = !g_unichar_isalnum(c);
        }
    }
    return std::string::npos;
}

void take_access_key_of(const char *marked, taken_keys &taken) {
    for (const char *at = marked; *at; at = g_utf8_next_char(at)) {
        if (*at != '_') continue;
        ++at;
        // "__" shows an underscore and gives no key.
        if (*at == '_') continue;
        if (*at) taken.insert(g_unichar_tolower(g_utf8_get_char(at)));
        return;
    }
}

std::string with_access_key(const std::string &text, taken_keys &taken) {
    size_t key = key_position(text, taken);
    std::string marked;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == key) {
            marked += '_';
            taken.insert(g_unichar_tolower(g_utf8_get_char(text.c_str() + i)));
        }
        if (text[i] == '_') marked += '_';
        marked += text[i];
    }
    return marked;
}

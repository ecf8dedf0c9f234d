// Access keys (Alt and a letter) for the window's labels, each key given once where the
// labels' texts allow.
#ifndef SETUP_ACCESS_KEYS_H
#define SETUP_ACCESS_KEYS_H

#include <cstdint>
#include <set>
#include <string>

// The characters (lower-cased Unicode code points) whose keys are taken.
using taken_keys = std::set<uint32_t>;

// `text` (valid UTF-8) in the toolkit's mnemonic form: every "_" doubled, and a "_" before
// the character that gives its key, which is then taken. The first letter or digit of a
// word whose key is free wins, else any free one; without one, the text gets no key.
std::string with_access_key(const std::string &text, taken_keys &taken);

// Takes the key that the mnemonic text `marked` (valid UTF-8, as the toolkit reads it) gives,
// if it gives one.
void take_access_key_of(const char *marked, taken_keys &taken);

#endif

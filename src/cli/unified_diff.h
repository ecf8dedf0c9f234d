// A unified diff of two texts, line by line, as `diff -u` prints it and `patch` applies it:
// how a run that writes the game file would change it, or changed it.
#ifndef SETUP_UNIFIED_DIFF_H
#define SETUP_UNIFIED_DIFF_H

#include <string>
#include <string_view>

// The diff from `before` to `after` with three lines of context, its two file lines naming
// `label`; empty when the texts are equal. A last line without a line end is marked as
// `patch` expects, so that the diff applied to `before` gives `after` byte for byte.
std::string unified_diff(std::string_view before, std::string_view after, const std::string &label);

#endif

// The unified diff of two texts: its exact form on small cases, and, on many generated
// edits, that patch turns the old text into the new one.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "unified_diff.h"

namespace {

// Each line is a number and its LF, so Numbered(1, 3) is "1\n2\n3\n"; when from is past to, the
// text is empty.
std::string Numbered(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += std::to_string(i) + "\n";
    return text;
}

TEST(UnifiedDiffTest, HunksHaveThreeLinesOfContextAndMarkAMissingLineEnd) {
    const std::string ten = Numbered(1, 10);
    const std::string head = "--- f\n+++ f\n";
    const struct {
        const char *what;
        std::string before, after, diff;
    } cases[] = {
        {"equal texts", ten, ten, ""},
        {"one line changed", ten, Numbered(1, 4) + "five\n" + Numbered(6, 10),
         head + "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
        {"changes six lines apart share a hunk", ten, "one\n" + Numbered(2, 7) + "eight\n9\n10\n",
         head + "@@ -1,10 +1,10 @@\n-1\n+one\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+eight\n 9\n 10\n"},
        {"changes seven lines apart do not", Numbered(1, 12),
         "one\n" + Numbered(2, 8) + "nine\n10\n11\n12\n",
         head + "@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -6,7 +6,7 @@\n 6\n 7\n 8\n-9\n+nine\n"
                " 10\n 11\n 12\n"},
        {"a line end added to the last line", "a\nb", "a\nb\n",
         head + "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
        {"a last line without its end in both", "a\nb\nc", "A\nb\nc",
         head + "@@ -1,3 +1,3 @@\n-a\n+A\n b\n c\n\\ No newline at end of file\n"},
        {"lines added to nothing", "", "a\n", head + "@@ -0,0 +1,1 @@\n+a\n"},
        {"lines inserted", "a\nb\n", "a\nx\ny\nb\n", head + "@@ -1,2 +1,4 @@\n a\n+x\n+y\n b\n"},
        {"every line removed", "a\nb\n", "", head + "@@ -1,2 +0,0 @@\n-a\n-b\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The label "f" names both the --- and the +++ line; equal texts give no head at all.
        EXPECT_EQ(unified_diff(c.before, c.after, "f"), c.diff);
    }
}

// Texts of a few short lines, many alike, edited at random: lines inserted, removed and
// replaced, and the last line end taken away or added.
std::string RandomText(std::mt19937 &random, int lines) {
    // The empty word makes blank lines, so many lines of a text repeat and the diff has alike
    // lines to match.
    const char *words[] = {"a", "b", "c", "<!-- #end -->", ""};
    std::string text;
    for (int i = 0; i < lines; ++i) text += std::string(words[random() % 5]) + "\n";
    // One text in four loses its final LF, which tests the "No newline" mark; an empty text is
    // left as it is.
    if (!text.empty() && random() % 4 == 0) text.pop_back();
    return text;
}

std::string Edited(std::mt19937 &random, const std::string &text) {
    std::vector<std::string> lines;
    // Each piece keeps its LF, so joining the pieces gives the text back exactly; only the last
    // piece may lack one.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    // Zero to five edits. The position can be one past the last line, so an insert may append,
    // while erase and replace act only on a line that exists.
    for (int edits = random() % 6; edits > 0; --edits) {
        size_t at = lines.empty() ? 0 : random() % (lines.size() + 1);
        switch (random() % 3) {
        case 0:
            // An inserted text may itself lack its final LF, so it joins the line after it once
            // the lines are joined.
            lines.insert(lines.begin() + at, RandomText(random, 1 + random() % 3));
            break;
        case 1:
            if (at < lines.size()) lines.erase(lines.begin() + at);
            break;
        default:
            if (at < lines.size()) lines[at] = "changed\n";
        }
    }
    std::string out;
    for (const std::string &line : lines) out += line;
    // One text in five has its final line end toggled: taken away if present, added if missing.
    if (random() % 5 == 0 && !out.empty())
        out.back() == '\n' ? out.pop_back() : out.push_back('\n');
    return out;
}

TEST(UnifiedDiffTest, PatchTurnsTheOldTextIntoTheNew) {
    // The fixed seed makes all 150 rounds the same on every run, so a failing round can be found
    // again.
    std::mt19937 random(5);
    TempDir dir;
    for (int round = 0; round < 150; ++round) {
        std::string before = RandomText(random, random() % 40);
        std::string after = Edited(random, before);
        std::string diff = unified_diff(before, after, "f");
        SCOPED_TRACE("round " + std::to_string(round) + "\n" + diff);
        // An empty diff must come from equal texts, and from them only.
        EXPECT_EQ(diff.empty(), before == after);
        if (diff.empty()) continue;
        write_file(dir / "old", before);
        write_file(dir / "diff", diff);
        // -o writes the result to "new" and leaves "old" as it is; -s keeps patch quiet, so only
        // its exit status is checked.
        std::string command = "patch -s -o " + dir / "new" + " " + dir / "old" + " " + dir / "diff";
        ASSERT_EQ(system(command.c_str()), 0);
        EXPECT_EQ(read_file(dir / "new"), after);
        unlink((dir / "new").c_str());
    }
}

} // namespace

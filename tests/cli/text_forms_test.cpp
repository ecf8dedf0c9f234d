// End-to-end: the game file in each encoding and line end that the game's parser reads,
// through the real program's commands; and the forms it refuses.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "parser_reading.h"
#include "run_program.h"
#include "test_support.h"
#include "text_encodings.h"

namespace {

using namespace std::string_literals;
using Args = std::vector<std::string>;

// A text that the tests know to be UTF-8 in another encoding.
std::string Encoded(const std::string &text, const char *encoding) {
    return Converted(text, encoding).value();
}

struct TextForm {
    const char *what;
    std::string (*put)(const std::string &text); // a text with LF ends into the form
};

const TextForm READABLE_FORMS[] = {
    {"CRLF ends", Crlf},
    {"CR ends", CrOnly},
    {"mixed ends", MixedEnds},
    {"no final line end", [](const std::string &t) { return t.substr(0, t.size() - 1); }},
    {"UTF-8 with its mark, CRLF ends",
     [](const std::string &t) { return "\xEF\xBB\xBF" + Crlf(t); }},
    {"UTF-16 LE with its mark, CRLF ends",
     [](const std::string &t) { return Encoded("\uFEFF" + Crlf(t), "UTF-16LE"); }},
    {"UTF-16 BE with its mark, LF ends, no final line end",
     [](const std::string &t) {
         return Encoded("\uFEFF" + t.substr(0, t.size() - 1), "UTF-16BE");
     }},
};

// The view distances that the game's parser reads: the Detail group's one setting.
std::vector<std::string> ViewDistances(const std::string &bytes) {
    std::vector<std::string> distances;
    bool read = ForEachParsedElement(bytes, "view", [&](xmlNodePtr node) {
        xmlChar *value = xmlGetProp(node, BAD_CAST "distance");
        distances.emplace_back(value ? reinterpret_cast<char *>(value) : "");
        xmlFree(value);
    });
    if (!read) distances.push_back("(the parser rejects the file)");
    return distances;
}

// How many lines of `a` and `b` (LF ends, as many in each) differ.
size_t DifferingLines(const std::string &a, const std::string &b) {
    size_t count = 0, i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        size_t a_end = a.find('\n', i), b_end = b.find('\n', j);
        count += a.compare(i, a_end - i, b, j, b_end - j) != 0;
        i = a_end + 1;
        j = b_end + 1;
    }
    return count;
}

class TextFormsTest : public InstalledProgramTest {
  protected:
    void SetUp() override { Install(SETUP_BINARY, read_file(EXAMPLES "/setup.config")); }

    // The example, with a description that needs more than one byte per character in
    // UTF-8 and a surrogate pair in UTF-16.
    const std::string text = [] {
        std::string example = read_file(EXAMPLES "/quorvane.xml");
        const std::string desc = "High detail (needs a recent card)";
        return example.replace(example.find(desc), desc.size(), "Haut d\u00E9tail \U0001F3AE");
    }();
};

TEST_F(TextFormsTest, EveryCommandReadsEachFormAndAPickKeepsIt) {
    // What a pick writes on the plain file: the group's set line and marker lines alone.
    write_file(game, text);
    ASSERT_EQ(Run({"--set", "Detail=high"}).status, 0);
    const std::string picked = read_file(game);
    ASSERT_EQ(DifferingLines(text, picked), 5u);
    const std::string list = "Resolution\tr800\tr640 r800 r1024\n"
                             "Detail\tmedium\tlow medium high\n"
                             "Textures\tcompressed\tcompressed full\n"
                             "Sound\tstereo\toff stereo surround\n"
                             "Controls\tkeyboard\tkeyboard gamepad\n";
    for (const TextForm &form : READABLE_FORMS) {
        SCOPED_TRACE(form.what);
        const std::string before = form.put(text);
        write_file(game, before);
        ASSERT_EQ(ViewDistances(before), std::vector<std::string>{"400"});
        ProgramResult listed = Run({"--list"});
        EXPECT_EQ(listed.stdout_text, list);
        EXPECT_EQ(listed.status, 0);
        ProgramResult checked = Run({"--check"});
        EXPECT_EQ(checked.stdout_text, "");
        EXPECT_EQ(checked.status, 0);

        ProgramResult set = Run({"--set", "Detail=high", "--get", "Detail"});
        EXPECT_EQ(set.stdout_text, "high\n");
        EXPECT_EQ(set.stderr_text, "");
        EXPECT_EQ(set.status, 0);
        const std::string after = read_file(game);
        EXPECT_TRUE(after == form.put(picked)) << "the pick changed more than it must";
        EXPECT_EQ(ViewDistances(after), std::vector<std::string>{"800"});
        EXPECT_EQ(Run({"--get", "Detail"}).stdout_text, "high\n");

        EXPECT_EQ(Run({"--set", "Detail=medium"}).status, 0);
        EXPECT_TRUE(read_file(game) == before) << "picking back does not give the file back";
    }
}

TEST_F(TextFormsTest, TheDiffOfACrlfFileShowsOnlyTheChangedLines) {
    write_file(game, Crlf(text));
    ProgramResult diff = Run({"--set", "Detail=high", "--dry-run"});
    EXPECT_EQ(diff.status, 0);
    size_t removed = 0, added = 0;
    for (size_t at = 0; at < diff.stdout_text.size(); at = diff.stdout_text.find('\n', at) + 1) {
        removed += diff.stdout_text.compare(at, 1, "-") == 0;
        added += diff.stdout_text.compare(at, 1, "+") == 0;
    }
    EXPECT_EQ(removed, 6u) << diff.stdout_text; // five lines and the "---" label
    EXPECT_EQ(added, 6u) << diff.stdout_text;
}

TEST_F(TextFormsTest, EveryCommandRefusesWhatItCannotReadAndWritesNothing) {
    const std::string utf16 = Encoded("\uFEFF" + text, "UTF-16LE");
    const size_t line_2 = 2 * (1 + text.find('\n') + 1); // after the mark and the first line
    const struct {
        const char *what;
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"UTF-32", Encoded("\uFEFF" + text, "UTF-32LE"), "it is in UTF-32"},
        {"UTF-16 without its mark", Encoded(text, "UTF-16LE"), "without a byte order mark"},
        {"UTF-16 of an odd length", utf16 + "x", "ends in half a character"},
        {"UTF-16 with half a surrogate pair",
         utf16.substr(0, line_2) + "\x00\xD8"s + utf16.substr(line_2),
         "line 2 holds half a surrogate pair"},
    };
    const Args commands[] = {
        {"--list"}, {"--get", "Detail"}, {"--set", "Detail=high"}, {"--check"}};
    for (const auto &c : cases) {
        write_file(game, c.bytes);
        for (const Args &args : commands) {
            SCOPED_TRACE(std::string(c.what) + ", " + args[0]);
            ProgramResult result = Run(args);
            EXPECT_EQ(result.status, 255);
            EXPECT_NE(result.stderr_text.find(c.reason), std::string::npos) << result.stderr_text;
            EXPECT_EQ(result.stdout_text, "");
            EXPECT_TRUE(read_file(game) == c.bytes);
        }
    }
}

} // namespace

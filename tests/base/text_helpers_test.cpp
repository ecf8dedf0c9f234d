/*
 * Table-driven checks of next_parm and chomp, each run on a writable copy of its input because
 * both change the buffer in place.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "text_helpers.h"

namespace {

struct SplitCase {
    const char *input;
    const char *word; // the string after the call
    const char *rest; // null when next_parm returns null
};

TEST(NextParm, SplitsAtTheFirstSpaceOnly) {
    // Only a space splits: a tab or CR/LF stays in the word, and an empty input gives null.
    const SplitCase cases[] = {
        {"", "", nullptr},
        {"word", "word", ""},
        {"key value with spaces", "key", "value with spaces"},
        {"key  value", "key", " value"},
        {" leading", "", "leading"},
        {"key\tvalue", "key\tvalue", ""},
        {"key ", "key", ""},
        {"a\r\n b", "a\r\n", "b"},
    };
    for (const SplitCase &c : cases) {
        // next_parm ends the word by writing a terminator over the first space, so it needs a copy
        // it may change.
        std::string buffer = c.input;
        char *rest = next_parm(buffer.data());
        EXPECT_STREQ(buffer.c_str(), c.word) << "input: " << c.input;
        if (!c.rest) {
            EXPECT_EQ(rest, nullptr) << "input: " << c.input;
        } else {
            // ASSERT stops this case before EXPECT_STREQ could be handed a null.
            ASSERT_NE(rest, nullptr) << "input: " << c.input;
            EXPECT_STREQ(rest, c.rest) << "input: " << c.input;
        }
    }
}

TEST(NextParm, WordWithoutSpaceReturnsItsOwnTerminator) {
    char buffer[] = "word";
    // For "word", the result is the terminating NUL at offset 4, so rest reads as "".
    EXPECT_EQ(next_parm(buffer), buffer + 4);
}

TEST(NextParm, EmptyStringIsLeftUntouched) {
    // The 'x' after the leading NUL shows that nothing past an empty string is written.
    char buffer[] = "\0x";
    EXPECT_EQ(next_parm(buffer), nullptr);
    EXPECT_EQ(buffer[1], 'x');
}

TEST(Chomp, RemovesOnlyTrailingLineEndsAndSpaces) {
    // Chomp strips trailing spaces, CRs and LFs but keeps a tab: "text\t\n" becomes "text\t".
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},         {"text \r\n", "text"},      {"text\t\n", "text\t"},
        {" \r\n \n", ""}, {"  leading", "  leading"}, {"a b  ", "a b"},
        {"x\r\r\r", "x"}, {"tab\t", "tab\t"},
    };
    for (const auto &[input, expected] : cases) {
        std::string buffer = input;
        chomp(buffer.data());
        EXPECT_STREQ(buffer.c_str(), expected) << "input: " << input;
    }
}

} // namespace

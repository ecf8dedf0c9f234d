// The game file's encodings and line ends: decoded into what the readers read, and encoded
// back byte for byte, in pieces cut anywhere.
#include <gtest/gtest.h>
#include <string>

#include "test_support.h"
#include "text_form.h"

namespace {

using namespace std::string_literals;

// Each case goes both ways: the bytes must decode to the text the readers get, and that text, fed
// back through the decoded form, must encode to the same bytes.
TEST(TextFormTest, DecodedTextEncodesBackToEveryByte) {
    const struct {
        const char *what;
        std::string bytes;
        std::string text; // as the readers read it
    } cases[] = {
        {"CRLF ends", "a\r\nb\r\n", "a\nb\n"},
        {"CR ends, the last one doubled", "a\rb\r\r", "a\nb\n\n"},
        {"mixed ends, a CR before a CRLF", "a\nb\r\r\nc\rd", "a\nb\n\nc\nd"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<a/>\r\n", "\xEF\xBB\xBF<a/>\n"},
        {"UTF-16 LE, a surrogate pair", "\xFF\xFE<\0\x3D\xD8\x00\xDE\r\0\n\0x\0"s,
         "\xEF\xBB\xBF<\xF0\x9F\x98\x80\nx"},
        {"UTF-16 BE, two and three UTF-8 bytes", "\xFE\xFF\0\xE9\x20\xAC\0\r"s,
         "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC\n"},
        {"UTF-16 mark alone", "\xFF\xFE", "\xEF\xBB\xBF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        decoded_text decoded = Unfailed(decode_text(c.bytes));
        EXPECT_EQ(decoded.text, c.text);
        // None of these cases is UTF-8 with line feeds only, so each form has a mark, an encoding
        // or line ends to restore; the plain form is tested below.
        EXPECT_FALSE(decoded.form.plain);
        // Pieces of every size up to five, cut inside characters and line ends alike.
        for (size_t piece = 1; piece <= 5; ++piece) {
            // A new encoder for each piece size, since an encoder keeps what it needs from one
            // call to the next: a piece can end partway through a character.
            text_encoder encoder(decoded.form);
            std::string encoded;
            // Worked: a 9-byte text in pieces of 4 is fed at 0, 4 and 8 with lengths 4, 4 and 1;
            // the min stops the last piece at the text's end.
            for (size_t at = 0; at < decoded.text.size(); at += piece)
                encode_text(encoder, decoded.text.data() + at,
                            std::min(piece, decoded.text.size() - at), encoded);
            // The decoded text is whole, so after the last piece the encoder must report itself
            // finished; the last test shows it unfinished after text that is no UTF-8.
            EXPECT_TRUE(encoding_finished(encoder));
            EXPECT_EQ(encoded, c.bytes) << "in pieces of " << piece;
        }
    }
}

TEST(TextFormTest, UTF8WithLineFeedsIsReadAsItIs) {
    for (std::string bytes :
         {""s, "a\nb"s, "\xEF\xBB\xBF\0\n\xFF"s, "<?xml encoding='latin1'?>\xE9\n"s})
        EXPECT_TRUE(Unfailed(decode_text(bytes)).form.plain) << bytes;
}

// The reason need only appear somewhere in the failure message; for half a surrogate pair it
// includes the line, counted from 1.
TEST(TextFormTest, FormsThatTheProgramDoesNotReadAreRefusedWithTheirReason) {
    const struct {
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"\xFF\xFE\0\0<\0\0\0"s, "UTF-32"},
        {"\0\0\xFE\xFF\0\0\0<"s, "UTF-32"},
        {"<\0?\0x\0"s, "without a byte order mark"},
        {"\0<\0!"s, "without a byte order mark"},
        {"\0\0\0<"s, "without a byte order mark"},
        {"\x4C\x6F\xA7\x94"s, "EBCDIC"},
        {"\xFF\xFE<\0x"s, "half a character"},
        {"\xFF\xFE\n\0\0\xDC"s, "line 2 holds half a surrogate pair"},
        {"\xFE\xFF\xD8\0\0a"s, "line 1 holds half a surrogate pair"},
        {"\xFE\xFF\xD8\0"s, "line 1 holds half a surrogate pair"},
    };
    for (const auto &c : cases) {
        or_failure<decoded_text> decoded = decode_text(c.bytes);
        ASSERT_FALSE(decoded.ok()) << c.reason;
        EXPECT_NE(decoded.error().message.find(c.reason), std::string::npos)
            << decoded.error().message;
    }
}

TEST(TextFormTest, TextThatIsNoUTF8CannotBeEncodedIntoUTF16) {
    decoded_text decoded = Unfailed(decode_text("\xFF\xFEx\0"s));
    // The form comes from a UTF-16 LE file; each text is bytes that are not well-formed UTF-8, so
    // none can become UTF-16 and the encoder must not report itself finished.
    for (std::string text : {"\xFF"s, "\xC3("s, "\xED\xA0\x80"s, "\xC0\xAF"s, "\xE2\x82"s}) {
        text_encoder encoder(decoded.form);
        std::string out;
        encode_text(encoder, text.data(), text.size(), out);
        EXPECT_FALSE(encoding_finished(encoder)) << text;
    }
}

} // namespace

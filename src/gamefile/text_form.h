// The forms in which the game's XML parser reads its file (UTF-8 with or without a byte
// order mark, UTF-16 with its mark; LF, CRLF or CR line ends), and how the readers and the
// switcher see one text whatever the form: a file that is not UTF-8 with LF ends is decoded
// once into UTF-8 with LF ends, and the switcher's new text is encoded back, each line
// with its own end.
#ifndef SETUP_TEXT_FORM_H
#define SETUP_TEXT_FORM_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "descriptors.h"
#include "failure.h"

enum class text_encoding : unsigned char { utf8, utf16le, utf16be };
enum class line_end : unsigned char { lf, crlf, cr };

struct text_form {
    text_encoding encoding = text_encoding::utf8;
    // Each line end of the file, in order; kept only when the file is not plain.
    std::vector<line_end> ends;
    // UTF-8 (with or without its mark, or an 8-bit encoding that a declaration names) with
    // LF ends only: read and written byte for byte as it is, with no decoded copy.
    bool plain = true;
};

// A text decoded into UTF-8 with LF ends (a byte order mark stays, as U+FEFF in UTF-8),
// and the form to encode it back into.
struct decoded_text {
    std::string text;
    text_form form;
};

// Decodes the bytes of a whole file; fails, naming the reason, when the program cannot
// read them as the game's parser does. The failure's message is a phrase, without a line
// end, for game_text_failure to place.
or_failure<decoded_text> decode_text(std::string_view bytes);

// Encodes the switcher's output back into the form's bytes, fed in pieces of any size:
// the k-th line feed becomes the file's k-th line end, and UTF-8 becomes UTF-16 where the
// file was in it.
struct text_encoder {
    const text_form *form;
    size_t line = 0;
    std::string partial; // a UTF-8 sequence cut between two pieces
    bool broken = false; // the text was no UTF-8: it cannot be encoded back
    explicit text_encoder(const text_form &of) : form(&of) {}
};
void encode_text(text_encoder &encoder, const char *data, size_t size, std::string &out);
// Whether everything fed could be encoded.
bool encoding_finished(const text_encoder &encoder);

// The game's file as the readers read it: the open file itself when it is plain, else its
// text, decoded once, in a file of its own in memory.
struct game_text {
    int file = -1; // the game file, as the game's parser reads it; not owned
    unique_fd decoded;
    text_form form;
    // What the readers read, from its start.
    int fd() const { return decoded ? decoded.fd : file; }
};

// Takes the form of the game file open on `fd` (named `name` in messages), and decodes it
// where it is not plain. Fails when it cannot be read, or not in a form that the program reads.
or_failure<game_text> read_game_text(int fd, const char *name);

#endif

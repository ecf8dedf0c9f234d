// A text read on a thread of its own while it is still being written: the writer hands it
// over in pieces of any size, and waits only when the reader has fallen far behind.
#ifndef SETUP_PIECE_READER_H
#define SETUP_PIECE_READER_H

#include <cstddef>
#include <functional>
#include <memory>

struct piece_reader;
struct piece_reader_stop {
    void operator()(piece_reader *reader) const;
};
using piece_reader_ptr = std::unique_ptr<piece_reader, piece_reader_stop>;

// `read` gets the text in order, in pieces, on one thread at a time. A text shorter than
// one piece is read at its end, on the writer's thread, without starting a thread.
piece_reader_ptr start_reader(std::function<void(const char *data, size_t size)> read);
void reader_feed(piece_reader &reader, const char *data, size_t size);
// Returns once `read` has had the whole text fed.
void reader_finish(piece_reader &reader);

#endif

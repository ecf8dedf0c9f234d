// The reader beside a writer: every byte, in order, once; short texts read without a
// thread; a writer never left waiting on a reader that has stopped.
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <thread>

#include "piece_reader.h"

namespace {

// A text of `size` bytes that tells one place from another.
std::string Text(size_t size) {
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) text += std::to_string(i) + ",";
    text.resize(size);
    return text;
}

// Writes `text` in pieces of `step` bytes and returns what the reader read, and whether it
// read any of it on a thread other than the writer's.
std::pair<std::string, bool> Read(const std::string &text, size_t step) {
    std::string read;
    bool elsewhere = false;
    const std::thread::id writer = std::this_thread::get_id();
    piece_reader_ptr reader = start_reader([&](const char *data, size_t size) {
        read.append(data, size);
        elsewhere |= std::this_thread::get_id() != writer;
    });
    for (size_t at = 0; at < text.size(); at += step)
        reader_feed(*reader, text.data() + at, std::min(step, text.size() - at));
    reader_finish(*reader);
    return {read, elsewhere};
}

TEST(PieceReader, ReadsEveryByteInOrderWhateverThePieces) {
    // Sizes around a piece and around the reader's queue, in steps that do and do not
    // divide them.
    for (size_t size : {0, 1, 65535, 65536, 65537, 600000, 5 << 20})
        for (size_t step : {1, 4096, 54352, 1 << 20}) {
            if (step == 1 && size > 70000) continue;
            std::string text = Text(size);
            EXPECT_EQ(Read(text, step).first, text) << size << " bytes in steps of " << step;
        }
}

// A long text is read beside the writer only where a second processor can run the reader.
TEST(PieceReader, ReadsAShortTextOnTheWritersThreadAndALongOneBeside) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_FALSE(Read(Text(60000), 4096).second);
    EXPECT_EQ(Read(Text(1 << 20), 4096).second, CPU_COUNT(&allowed) > 1);
}

TEST(PieceReader, StopsWhenTheWriterGivesUpHalfWay) {
    std::string read;
    {
        piece_reader_ptr reader =
            start_reader([&](const char *data, size_t size) { read.append(data, size); });
        std::string text = Text(3 << 20);
        reader_feed(*reader, text.data(), text.size() / 2);
    }
    EXPECT_LE(read.size(), size_t(3 << 20) / 2);
}

} // namespace

#include "piece_reader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sched.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// The text is gathered into pieces of this size, and the writer waits while this many are
// not yet read: the memory stays the same whatever the text's length.
static const size_t PIECE = 64 * 1024, MOST_WAITING = 8;

struct piece_reader {
    std::function<void(const char *, size_t)> read;
    std::string filling; // the piece being gathered
    std::thread reading;
    bool alone = false; // no thread could be started: the writer reads each piece itself
    std::mutex lock;    // guards what follows
    std::condition_variable changed;
    std::deque<std::string> waiting;
    std::vector<std::string> spare; // pieces read, kept for their memory
    bool written = false;           // the whole text has been handed over
};

// The reading thread: reads the pieces in turn until the writer says the text is whole.
static void read_pieces(piece_reader &reader) {
    std::unique_lock<std::mutex> hold(reader.lock);
    for (;;) {
        reader.changed.wait(hold, [&] { return !reader.waiting.empty() || reader.written; });
        if (reader.waiting.empty()) return;
        std::string piece = std::move(reader.waiting.front());
        reader.waiting.pop_front();
        hold.unlock();
        reader.read(piece.data(), piece.size());
        piece.clear();
        hold.lock();
        reader.spare.push_back(std::move(piece));
        reader.changed.notify_all();
    }
}

// Hands the gathered piece to the reading thread.
static void hand_over(piece_reader &reader) {
    std::unique_lock<std::mutex> hold(reader.lock);
    reader.changed.wait(hold, [&] { return reader.waiting.size() < MOST_WAITING; });
    reader.waiting.push_back(std::move(reader.filling));
    reader.filling.clear();
    if (!reader.spare.empty()) {
        reader.filling = std::move(reader.spare.back());
        reader.spare.pop_back();
    }
    reader.changed.notify_all();
}

// Whether the program may run on more than one processor: on one, a thread beside the
// writer would only take turns with it.
static bool has_processors_to_spare() {
    cpu_set_t allowed;
    return sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) > 1;
}

// Starts the reading thread with the first piece; where the system has no processor or
// thread to give, the writer reads the text itself, more slowly but as well.
static bool start_reading(piece_reader &reader) {
    static const bool worth_a_thread = has_processors_to_spare();
    if (!worth_a_thread) {
        reader.alone = true;
        return false;
    }
    try {
        reader.reading = std::thread(read_pieces, std::ref(reader));
        return true;
    } catch (const std::system_error &) {
        reader.alone = true;
        return false;
    }
}

// Reads the gathered piece on the writer's thread.
static void read_filling(piece_reader &reader) {
    reader.read(reader.filling.data(), reader.filling.size());
    reader.filling.clear();
}

// Waits until the reading thread has read every piece handed over, and ends it.
static void join_reading(piece_reader &reader) {
    if (!reader.reading.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(reader.lock);
        reader.written = true;
    }
    reader.changed.notify_all();
    reader.reading.join();
}

void piece_reader_stop::operator()(piece_reader *reader) const {
    join_reading(*reader);
    delete reader;
}

piece_reader_ptr start_reader(std::function<void(const char *, size_t)> read) {
    piece_reader_ptr reader(new piece_reader);
    reader->read = std::move(read);
    return reader;
}

void reader_feed(piece_reader &reader, const char *data, size_t size) {
    reader.filling.append(data, size);
    if (reader.filling.size() < PIECE) return;
    if (reader.reading.joinable() || (!reader.alone && start_reading(reader)))
        hand_over(reader);
    else
        read_filling(reader);
}

void reader_finish(piece_reader &reader) {
    if (!reader.filling.empty()) {
        if (reader.reading.joinable())
            hand_over(reader);
        else
            read_filling(reader);
    }
    join_reading(reader);
}

// Every message of the program goes through here: to standard error, byte for byte, and
// to the window once the window has asked for them.
#ifndef SETUP_REPORT_H
#define SETUP_REPORT_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "failure.h"

// Where messages go besides standard error: a window, or the dialog of a start that fails
// before the window exists; without a receiver, nowhere else. The start sequence keeps one
// and hands it to whoever reports.
struct message_sink {
    // Receives each message after it went to standard error, with `data`. For a fatal
    // message the process ends with status 255 when the receiver returns, so a window can
    // keep it on screen first. `advice` is a sentence on what the user can do about the
    // message, or empty.
    void (*receive)(void *data, const char *text, bool fatal, const char *advice) = nullptr;
    void *data = nullptr;
};

// The printf-style text of `format`, which may number its arguments ("%1$s") so that a
// translation can put them in another order.
std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A message that the program goes on after.
void report(const message_sink &sink, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// The messages that a layer below handed back, each as report() says one, in order.
void report_each(const message_sink &sink, const std::vector<std::string> &messages);

// A message after which the program cannot go on: the process ends with status 255.
[[noreturn]] void report_fatal(const message_sink &sink, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// The failure that the layers below handed back, reported as a message that the program
// goes on after, with its advice, when it has one, for the receiver alone.
void report(const message_sink &sink, const failure &what);

// The failure that the layers below handed back, reported as the one above, with its
// advice, when it has one: a sentence on what the user can do about it for one who sees no
// standard error, such as the user of a desktop menu; only the receiver gets it, so that
// standard error keeps the message alone.
[[noreturn]] void report_fatal(const message_sink &sink, const failure &what);

// For the callers that cannot go on without the value: the value, or the end of the
// process with the failure.
template <typename T> T or_fatal(const message_sink &sink, or_failure<T> result) {
    if (!result.ok()) report_fatal(sink, result.error());
    return std::move(*result);
}
inline void or_fatal(const message_sink &sink, const std::optional<failure> &error) {
    if (error) report_fatal(sink, *error);
}

#endif

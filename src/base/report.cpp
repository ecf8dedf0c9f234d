/*
 * Formats printf-style messages into strings and delivers them, first to standard error and then
 * to the sink's receiver when it has one. The fatal variants call exit(-1), which gives status
 * 255, only after the receiver returns.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

// The length is measured on a copy, because vsnprintf consumes the va_list it is given. The second
// call gets size + 1 so the terminator fits in std::string's spare byte: "%d" with 42 measures 2
// and writes 3. A negative size, from a formatting error, gives the empty string.
static std::string format_message(const char *format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    int size = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? size : 0, '\0');
    if (size > 0) vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

static void deliver(const message_sink &sink, const std::string &text, bool fatal,
                    const std::string &advice = "") {
    fputs(text.c_str(), stderr);
    // Flushed so the message is already on standard error while a receiver, such as a window,
    // holds it on screen.
    fflush(stderr);
    if (sink.receive) sink.receive(sink.data, text.c_str(), fatal, advice.c_str());
}

std::string formatted(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = format_message(format, arguments);
    va_end(arguments);
    return text;
}

failure failed(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = format_message(format, arguments);
    va_end(arguments);
    return failure{text};
}

void report(const message_sink &sink, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = format_message(format, arguments);
    va_end(arguments);
    deliver(sink, text, false);
}

void report_each(const message_sink &sink, const std::vector<std::string> &messages) {
    for (const std::string &text : messages) deliver(sink, text, false);
}

void report_fatal(const message_sink &sink, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = format_message(format, arguments);
    va_end(arguments);
    deliver(sink, text, true);
    // exit(-1) reaches the parent as status 255.
    exit(-1);
}

void report(const message_sink &sink, const failure &what) {
    // The advice goes to the receiver alone; standard error gets only the message.
    deliver(sink, what.message, false, what.advice);
}

void report_fatal(const message_sink &sink, const failure &what) {
    deliver(sink, what.message, true, what.advice);
    exit(-1);
}

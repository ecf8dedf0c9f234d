#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

// Where messages go besides standard error: a window, or the dialog of a start that fails
// before the window exists. Every layer reports, so the receiver is the one piece of the
// reporting that is kept here rather than handed down.
struct message_receiver {
    message_sink sink = nullptr;
    void *data = nullptr;
};
static message_receiver SINK;

void set_message_sink(message_sink sink, void *data) { SINK = {sink, data}; }

static std::string format_message(const char *format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    int size = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? size : 0, '\0');
    if (size > 0) vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

static void deliver(const std::string &text, bool fatal, const std::string &advice = "") {
    fputs(text.c_str(), stderr);
    fflush(stderr);
    if (SINK.sink) SINK.sink(SINK.data, text.c_str(), fatal, advice.c_str());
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

void report(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = format_message(format, arguments);
    va_end(arguments);
    deliver(text, false);
}

void report_fatal(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = format_message(format, arguments);
    va_end(arguments);
    deliver(text, true);
    exit(-1);
}

void report_fatal_advised(const std::string &advice, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = format_message(format, arguments);
    va_end(arguments);
    deliver(text, true, advice);
    exit(-1);
}

void report_fatal(const failure &what) {
    deliver(what.message, true, what.advice);
    exit(-1);
}

// The game's XML parser lives in a module of its own that the program loads at its first
// judgement, so that a start that judges nothing (the window's, --get, --list) does not
// load libxml2 and the libraries that it needs. The tests link the judgement in instead.
#ifndef SETUP_JUDGE_MODULE_H
#define SETUP_JUDGE_MODULE_H

#include <cstddef>
#include <optional>

#include "xml_judge.h"

// The calls of xml_judge.h, as the module gives them.
struct judge_calls {
    xml_judge *(*start)();
    void (*feed)(xml_judge &judge, const char *data, size_t size);
    xml_verdict (*finish)(xml_judge &judge);
    void (*free)(xml_judge *judge);
    std::optional<xml_verdict> (*judge_file)(int fd);
};

// The name of the function that the module exports: it takes the program's version and
// gives the module's judge_calls, or null when the module was built for another version.
#define SETUP_JUDGE_ENTRY "setup_judge_calls"

#endif

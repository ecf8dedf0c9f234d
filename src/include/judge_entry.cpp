// The one symbol that the XML parser's module exports to the program that loads it. The
// module's own functions are hidden, so that its calls to them never reach the program's
// functions of the same names, which call into the module.
#include <cstring>

#include "judge_module.h"

extern "C" __attribute__((visibility("default"))) const void *
setup_judge_calls(const char *program_version) {
    static const judge_calls calls = {
        [] { return start_judge().release(); },
        judge_feed,
        judge_finish,
        [](xml_judge *judge) { xml_judge_free()(judge); },
        judge_file,
    };
    return strcmp(program_version, SETUP_VERSION) == 0 ? &calls : nullptr;
}

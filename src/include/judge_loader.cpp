// The judgement as the program makes it: each call goes to the XML parser's module,
// loaded at the first.
#include <glib/gi18n.h>

#include "judge_module.h"
#include "private_modules.h"

static const private_module JUDGE = {
    SETUP_JUDGE_MODULE,
    SETUP_JUDGE_MODULE_FROM_PROGRAM,
    SETUP_JUDGE_MODULE_INSTALLED,
    SETUP_JUDGE_ENTRY,
    /* TRANSLATORS: %1$s is the XML parser module's file, %2$s the system's reason. */
    N_("Unable to load the XML parser's module %1$s: %2$s\n"),
    /* TRANSLATORS: %1$s is the XML parser module's file, %2$s the program's version. */
    N_("The XML parser's module %1$s is not the one of setup %2$s\n"),
    /* TRANSLATORS: %1$s is a list of files, one per line. */
    N_("The XML parser's module is in none of these places:%1$s\n"),
};

static const judge_calls &module() {
    static const auto *calls = static_cast<const judge_calls *>(LoadPrivateModule(JUDGE));
    return *calls;
}

void xml_judge_free::operator()(xml_judge *judge) const { module().free(judge); }

xml_judge_ptr start_judge() { return xml_judge_ptr(module().start()); }

void judge_feed(xml_judge &judge, const char *data, size_t size) {
    module().feed(judge, data, size);
}

xml_verdict judge_finish(xml_judge &judge) { return module().finish(judge); }

std::optional<xml_verdict> judge_file(int fd) { return module().judge_file(fd); }

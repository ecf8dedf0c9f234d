#include "text_helpers.h"

#include <cstring>
#include <glib/gi18n.h>

char *next_parm(char *string) {
    if (*string == '\0') return nullptr;
    char *space = strchr(string, ' ');
    if (!space) return string + strlen(string);
    *space = '\0';
    return space + 1;
}

std::string_view without_trailing_blanks(std::string_view line) {
    while (!line.empty() && is_trailing_blank(line.back())) line.remove_suffix(1);
    return line;
}

void chomp(char *string) {
    size_t length = strlen(string);
    while (length > 0 && is_trailing_blank(string[length - 1])) string[--length] = '\0';
}

std::string listed(const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        /* TRANSLATORS: what stands between the last two names of a list, and between the
           others: "A, B and C". */
        if (i > 0) text += i + 1 == names.size() ? _(" and ") : _(", ");
        text += names[i];
    }
    return text;
}

/*
 * Builds the JSON text that groups_json returns, one member per line with fixed indents.
 * groups_json reads the in-order flags and the installation's copy first, and or_fatal ends the
 * process if either fails. It then writes the file paths and each distinct group with its choices.
 * Every text value goes through add_member, which writes null for a missing text. Where a text is
 * not valid UTF-8, add_member adds a base64 member beside the repaired string.
 */
#include "json_list.h"

#include <cstdio>
#include <cstring>
#include <glib.h>
#include <optional>
#include <unordered_set>
#include <vector>

#include "group_scans.h"
#include "installation_copy.h"
#include "report.h"

bool append_json_string(std::string &out, std::string_view bytes) {
    // Invalid input is repaired by g_utf8_make_valid, so every byte left at or above 0x80 belongs
    // to a valid character and is copied unchanged.
    bool valid = g_utf8_validate(bytes.data(), bytes.size(), nullptr);
    gchar *made_valid = valid ? nullptr : g_utf8_make_valid(bytes.data(), bytes.size());
    std::string_view text = valid ? bytes : std::string_view(made_valid);
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    g_free(made_valid);
    return valid;
}

// `"key": value` for a text that may be missing (null). Where the text is not valid
// UTF-8, a second member, `"key_base64"`, keeps its bytes exactly, so that a program can
// hand them back, as to --set.
static void add_member(std::string &out, const std::string &indent, const char *key,
                       const char *text) {
    out += indent + '"' + key + "\": ";
    if (!text) {
        out += "null";
        return;
    }
    // The repaired string is already written, so the base64 member follows it and keeps
    // strlen(text) bytes, which run up to the first NUL.
    if (append_json_string(out, text)) return;
    gchar *raw = g_base64_encode(reinterpret_cast<const guchar *>(text), strlen(text));
    out += ",\n" + indent + '"' + key + "_base64\": \"" + raw + '"';
    g_free(raw);
}

// The text's characters, or null where there is none.
static const char *or_null(const std::optional<std::string> &text) {
    return text ? text->c_str() : nullptr;
}

static void add_choices(std::string &out, const catalogue &cat,
                        const std::vector<std::string> &names) {
    out += "      \"choices\": [";
    for (size_t i = 0; i < names.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "        {\n";
        add_member(out, "          ", "name", names[i].c_str());
        out += ",\n";
        // A description belongs to the first record of its name, as the window shows it.
        const choice_record *record = cat.find_choice(names[i]);
        add_member(out, "          ", "description", record ? or_null(record->info) : nullptr);
        out += "\n        }";
    }
    // A group with no choices gets "[]" on its line.
    out += names.empty() ? "]\n" : "\n      ]\n";
}

std::string groups_json(game_setup &setup, const std::string &path) {
    catalogue &cat = setup.choices;
    // The flags follow cat.groups position by position, duplicates included.
    std::vector<bool> in_order = or_fatal(setup.messages, groups_in_order(setup));
    installation_copy copy = or_fatal(setup.messages, read_installation_copy(setup));
    bool has_copy = copy.separate();
    auto choices = choices_by_group(cat);

    std::string out = "{\n";
    add_member(out, "  ", "file", path.c_str());
    out += ",\n";
    add_member(out, "  ", "installation_file", has_copy ? copy.path.c_str() : nullptr);
    out += ",\n  \"groups\": [";
    // A group declared twice is one group, listed where it first stands.
    std::unordered_set<std::string_view> listed;
    size_t index = 0;
    for (const group &G : cat.groups) {
        // The index advances before a duplicate is skipped, so each later group still reads its
        // own flag.
        bool ordered = in_order[index++];
        if (!listed.insert(G.name).second) continue;
        // A set of size 1 means this is the first group written, so no comma comes before it.
        out += listed.size() == 1 ? "\n" : ",\n";
        out += "    {\n";
        add_member(out, "      ", "name", G.name.c_str());
        out += ",\n";
        add_member(out, "      ", "current", or_null(G.current));
        out += ",\n";
        // "default" appears only when a separate copy exists, so readers must treat it as
        // optional.
        if (has_copy) {
            const std::string *installed = installed_choice(copy, G.name);
            add_member(out, "      ", "default", installed ? installed->c_str() : nullptr);
            out += ",\n";
        }
        out += std::string("      \"in_order\": ") + (ordered ? "true" : "false") + ",\n";
        add_choices(out, cat, choices[G.name]);
        out += "    }";
    }
    out += listed.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// The game file's faults, for its author: what makes the header hide or lose directives,
// blocks that no pick can switch, and groups that the game reads in a broken state.
#include "file_check.h"
#include "pick.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gi18n.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "descriptors.h"
#include "file_lookup.h"
#include "file_reasons.h"
#include "game_setup.h"
#include "header_lines.h"
#include "header_reader.h"
#include "live_blocks.h"
#include "report.h"
#include "switcher.h"
#include "text_helpers.h"
#include "xml_judge.h"

// What the header declares, with the lines that declare it.
struct header_facts {
    std::vector<std::string> groups; // in order, each once
    std::unordered_map<std::string, long> group_line;
    std::unordered_map<std::string, std::vector<std::string>> choices;
    // Each choice name's groups, in order, with the line that gives it to each.
    std::unordered_map<std::string, std::vector<std::pair<std::string, long>>> groups_of;
    std::vector<std::string> choice_order; // every choice name, in order, each once
    std::unordered_map<std::string, std::pair<std::string, long>> set;
};

// One block as the check needs it.
struct block_fact {
    long line;
    std::vector<std::string> names;
    bool live;
    long end_line = 0; // none when no #end line closes it
    bool plain = true; // neither nested nor in a larger comment, and no "--" inside
};

static std::vector<std::string> words_of(char *text) {
    std::vector<std::string> words;
    for (char *rest; (rest = next_parm(text)); text = rest) words.emplace_back(text);
    return words;
}

static void take_cat(header_facts &facts, long line, char *rest) {
    std::vector<std::string> words = words_of(rest);
    if (words.size() < 2) return;
    const std::string &group = words[0];
    for (size_t i = 1; i < words.size(); ++i) {
        facts.choices[group].push_back(words[i]);
        auto &groups = facts.groups_of[words[i]];
        if (groups.empty()) facts.choice_order.push_back(words[i]);
        auto same = [&](const auto &entry) { return entry.first == group; };
        if (std::none_of(groups.begin(), groups.end(), same)) groups.push_back({group, line});
    }
}

static void take_directive(header_facts &facts, long line, char *keyword, char *rest) {
    if (strcmp(keyword, "groups") == 0) {
        for (const std::string &group : words_of(rest))
            if (facts.group_line.emplace(group, line).second) facts.groups.push_back(group);
    } else if (strcmp(keyword, "cat") == 0) {
        take_cat(facts, line, rest);
    } else if (strcmp(keyword, "set") == 0) {
        std::optional<set_words> set = set_words_in(rest);
        if (set && facts.group_line.count(std::string(set->group)))
            facts.set[std::string(set->group)] = {std::string(set->value), line};
    }
}

static or_failure<header_facts> read_header_facts(const program_settings &settings,
                                                  const game_text &text,
                                                  std::vector<file_fault> &faults) {
    const char *name = settings.config_file.c_str();
    if (lseek(text.fd(), 0, SEEK_SET) != 0) return failed(_("Unable to read from %s\n"), name);
    FilePtr fp(fdopen(dup(text.fd()), "r"));
    if (!fp) return failed(_("Unable to read from %s\n"), name);
    header_facts facts;
    header_listener listener;
    listener.directive = [&](long line, char *keyword, char *rest) {
        take_directive(facts, line, keyword, rest);
    };
    listener.too_long = [&](long line) {
        faults.push_back({line, _("header line longer than 1,023 bytes: its pieces are read "
                                  "as lines of their own, which can hide or make directives")});
    };
    scan_header(fp.get(), listener);
    return facts;
}

// What holds a block that lies inside a larger stretch the parser reads no markup in.
static const char *enclosure(xml_place place) {
    switch (place) {
    case xml_place::comment:
        /* TRANSLATORS: this and the next three are what a block of the game's file can lie
           inside, named in the messages "block inside a larger %s..." and "this %s is never
           closed...". */
        return N_("comment");
    case xml_place::cdata:
        return N_("CDATA section");
    case xml_place::pi:
        return N_("processing instruction");
    case xml_place::doctype:
        return N_("document type declaration");
    case xml_place::markup:
        break;
    }
    return "";
}

// Reads the blocks, and notes what is wrong with them whatever group they belong to.
static or_failure<std::vector<block_fact>> read_blocks(const program_settings &settings,
                                                       const game_text &text,
                                                       const header_facts &facts,
                                                       std::vector<file_fault> &faults) {
    std::vector<block_fact> blocks;
    bool dashes_said = false;
    block_listener listener;
    std::vector<size_t> unended; // the blocks opened since the last #end line
    std::unordered_set<long> enclosed;
    listener.enclosed = [&](long line, xml_place place) {
        enclosed.insert(line);
        /* TRANSLATORS: %s is "comment", "CDATA section", "processing instruction" or
           "document type declaration", translated as nouns of their own. */
        faults.push_back({line, formatted(_("block inside a larger %s opened on an earlier "
                                            "line: no form of its own marker lines makes it "
                                            "live"),
                                          _(enclosure(place)))});
    };
    // The parser names the end of the file for what was never closed; the author needs
    // where it opened.
    listener.left_open = [&](long line, xml_place place) {
        /* TRANSLATORS: %s is "comment", "CDATA section", "processing instruction" or
           "document type declaration", translated as nouns of their own. */
        faults.push_back({line, formatted(_("this %s is never closed, so the game's XML parser "
                                            "reads nothing of the file"),
                                          _(enclosure(place)))});
    };
    listener.opened = [&](long line, const line_parts &opening, bool live) {
        block_fact block{line, {}, live};
        block.plain = !enclosed.count(line) && unended.empty();
        if (!unended.empty()) blocks[unended.front()].plain = false;
        unended.push_back(blocks.size());
        std::vector<std::string> unknown;
        any_block_name(opening, [&](std::string_view name) {
            block.names.emplace_back(name);
            if (!name.empty() && !facts.groups_of.count(block.names.back()))
                unknown.push_back(block.names.back());
            return false;
        });
        if (!unknown.empty())
            /* TRANSLATORS: %s lists names that a block of the game's file gives: "A and B". */
            faults.push_back({line, formatted(_("block names %s, which no group declares"),
                                              listed(unknown).c_str())});
        blocks.push_back(std::move(block));
        dashes_said = false;
    };
    listener.inside = [&](long line, std::string_view text) {
        if (text.find("--") == std::string_view::npos) return;
        for (size_t at : unended) blocks[at].plain = false;
        if (dashes_said) return;
        faults.push_back({line, _("\"--\" in a block: once the block is commented out, the "
                                  "file is no longer valid XML")});
        dashes_said = true;
    };
    listener.ended = [&](long line, bool closes) {
        /* TRANSLATORS: "#end" is a word of the game's file, not to be translated; so are
           "#set" and "#end" in the messages that follow. */
        if (!closes) faults.push_back({line, _("#end outside any block")});
        for (size_t at : unended) blocks[at].end_line = line;
        unended.clear();
    };
    listener.unclosed = [&](long line) {
        faults.push_back({line, _("block not closed by #end before the end of the file")});
    };
    if (lseek(text.fd(), 0, SEEK_SET) != 0 || !scan_blocks(text.fd(), listener))
        return failed(_("Unable to read from %s\n"), settings.config_file.c_str());
    return blocks;
}

static bool names(const block_fact &block, const std::string &choice) {
    return std::find(block.names.begin(), block.names.end(), choice) != block.names.end();
}

// The blocks that name each choice, by their place in file order, each once; looked up by
// the group's choices, so that a check does not cost the groups times the blocks.
using block_index = std::unordered_map<std::string, std::vector<size_t>>;

static block_index index_blocks(const std::vector<block_fact> &blocks) {
    block_index index;
    for (size_t i = 0; i < blocks.size(); ++i)
        for (const std::string &name : blocks[i].names) {
            std::vector<size_t> &naming = index[name];
            if (naming.empty() || naming.back() != i) naming.push_back(i);
        }
    return index;
}

// The group's blocks as the game reads them: no choice live, several, one that its set
// line does not name, or blocks that disagree with the choice in force.
static void check_live_choices(const std::string &group, const header_facts &facts,
                               const std::vector<block_fact> &blocks, const block_index &index,
                               std::vector<file_fault> &faults) {
    auto found = facts.choices.find(group);
    if (found == facts.choices.end()) return;
    const std::vector<std::string> &choices = found->second;
    std::vector<size_t> own_at;
    block_states states;
    for (const std::string &choice : choices) {
        auto naming = index.find(choice);
        if (naming == index.end()) continue;
        for (size_t i : naming->second) {
            states[choice].count(blocks[i].live);
            own_at.push_back(i);
        }
    }
    if (own_at.empty()) return;
    std::sort(own_at.begin(), own_at.end());
    own_at.erase(std::unique(own_at.begin(), own_at.end()), own_at.end());
    std::vector<const block_fact *> own;
    for (size_t i : own_at) own.push_back(&blocks[i]);

    std::vector<std::string> live;
    for (const std::string &choice : choices)
        if (states.count(choice) && states[choice].all_live &&
            std::find(live.begin(), live.end(), choice) == live.end())
            live.push_back(choice);
    auto set = facts.set.find(group);
    bool set_valid = set != facts.set.end() &&
                     std::find(choices.begin(), choices.end(), set->second.first) != choices.end();
    long set_line = set != facts.set.end() ? set->second.second : facts.group_line.at(group);

    if (live.size() > 1) {
        long line = 0;
        for (const block_fact *block : own)
            if (!line && names(*block, live[1])) line = block->line;
        /* TRANSLATORS: %1$s is a group, %2$zu counts its live choices (two or more), and
           %3$s lists them: "A, B and C". */
        faults.push_back({line, formatted(ngettext("group %1$s has %2$zu live choice, %3$s: "
                                                   "the game reads them all",
                                                   "group %1$s has %2$zu live choices, %3$s: "
                                                   "the game reads them all",
                                                   live.size()),
                                          group.c_str(), live.size(), listed(live).c_str())});
        return;
    }
    // A choice that the set line names and the game reads in part is in force: another
    // group's choice of the same name may hold its commented blocks.
    if (live.empty() && set_valid && states.count(set->second.first) &&
        states[set->second.first].any_live)
        live.push_back(set->second.first);
    if (live.empty()) {
        if (set_valid && !states.count(set->second.first)) return; // a choice without blocks
        std::string text =
            set_valid ? formatted(_("group %1$s has no live choice, though its #set line names "
                                    "%2$s"),
                                  group.c_str(), set->second.first.c_str())
                      : formatted(_("group %s has no live choice"), group.c_str());
        faults.push_back({set_line, text});
        return;
    }
    if (set_valid && set->second.first != live[0])
        faults.push_back(
            {set_line, formatted(_("the live choice of group %1$s is %2$s, but "
                                   "its #set line names %3$s"),
                                 group.c_str(), live[0].c_str(), set->second.first.c_str())});
    for (const block_fact *block : own) {
        if (block->live == names(*block, live[0])) continue;
        const char *text = block->live
                               ? _("live block in group %1$s, whose live choice is %2$s")
                               : _("commented block in group %1$s, whose live choice is %2$s");
        faults.push_back({block->line, formatted(text, group.c_str(), live[0].c_str())});
    }
}

static void check_group(const std::string &group, const header_facts &facts,
                        const std::vector<block_fact> &blocks, const block_index &index,
                        std::vector<file_fault> &faults) {
    long line = facts.group_line.at(group);
    auto choices = facts.choices.find(group);
    if (choices == facts.choices.end())
        faults.push_back({line, formatted(_("group %s has no choices"), group.c_str())});
    auto set = facts.set.find(group);
    if (set == facts.set.end()) {
        faults.push_back({line, formatted(_("group %s has no #set line"), group.c_str())});
    } else if (choices == facts.choices.end() ||
               std::find(choices->second.begin(), choices->second.end(), set->second.first) ==
                   choices->second.end()) {
        faults.push_back({set->second.second,
                          formatted(_("the #set line of group %1$s names %2$s, which is not one "
                                      "of its choices"),
                                    group.c_str(), set->second.first.c_str())});
    }
    check_live_choices(group, facts, blocks, index, faults);
}

static void check_shared_choices(const header_facts &facts, std::vector<file_fault> &faults) {
    for (const std::string &choice : facts.choice_order) {
        const auto &groups = facts.groups_of.at(choice);
        if (groups.size() < 2) continue;
        std::vector<std::string> names;
        for (const auto &entry : groups) names.push_back(entry.first);
        faults.push_back({groups[1].second,
                          /* TRANSLATORS: %1$s is a choice, %2$s lists the groups that offer
                             it: "A and B". */
                          formatted(_("choice %1$s belongs to %2$s: the blocks name only the "
                                      "choice, so a pick in one of these groups switches it in "
                                      "the others"),
                                    choice.c_str(), listed(names).c_str())});
    }
}

// Where the game's parser stops reading the file, and why.
static std::optional<failure> check_xml(const program_settings &settings, int fd,
                                        std::vector<file_fault> &faults) {
    std::optional<xml_verdict> verdict = judge_file(fd);
    if (!verdict) return failed(_("Unable to read from %s\n"), settings.config_file.c_str());
    if (verdict->well_formed) return std::nullopt;
    /* TRANSLATORS: %s is the XML parser's own (English) words for the fault. */
    faults.push_back({verdict->line, formatted(_("the game's XML parser stops here, reading "
                                                 "nothing of the file: %s"),
                                               verdict->error.c_str())});
    return std::nullopt;
}

// ---- the groups that no pick can break, found without trying each pick ----------------
//
// A pick comments some blocks out and makes others live, and rewrites its group's set
// lines. Take the text in which every block is live: where the parser reads it, within its
// limits, and each block that a pick may comment out is a balanced stretch of it (its two
// marker comments at the same depth inside the root element, no element closed below that
// depth between them) whose commented form is one comment within the parser's limit on
// one, then every pick's text is that text with some balanced stretches turned into
// comments, which the parser reads too.
// Where the group's blocks are also in the forms that a pick writes, each naming one choice
// of the group alone, the pick leaves its choice the one live choice. Every other group is
// tried pick by pick.

// A name that, wherever a pick writes it, opens and closes nothing: letters, digits, "_"
// and ".".
static bool simple_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
    return true;
}

static or_failure<std::string> whole_text(const program_settings &settings, int fd) {
    std::string text;
    std::vector<char> buffer(64 * 1024);
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(_("Unable to read from %s\n"), settings.config_file.c_str());
        if (n == 0) return text;
        text.append(buffer.data(), n);
        at += n;
    }
}

// The file's lines without their line ends: line N at N - 1.
static std::vector<std::string_view> lines_of(const std::string &text) {
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Whether every line that holds "#set" is a bare "#set GROUP CHOICE" of simple names, which
// a pick rewrites into the same form.
static bool set_lines_plain(const std::vector<std::string_view> &lines) {
    for (std::string_view line : lines) {
        if (line.find("#set") == std::string_view::npos) continue;
        if (line.substr(0, 5) != "#set ") return false;
        std::string_view rest = line.substr(5);
        size_t blank = rest.find(' ');
        if (blank == std::string_view::npos || !simple_name(rest.substr(0, blank)) ||
            !simple_name(rest.substr(blank + 1)))
            return false;
    }
    return true;
}

// Whether the block's marker lines are in the forms that a pick writes, live or commented
// as the scan reads them.
static bool in_written_form(const block_fact &block, const std::vector<std::string_view> &lines) {
    if (!block.plain || block.end_line == 0 || block.names.size() != 1 ||
        !simple_name(block.names[0]) || block.end_line > static_cast<long>(lines.size()))
        return false;
    std::string_view opening = lines[block.line - 1], end = lines[block.end_line - 1];
    const std::string &name = block.names[0];
    if (block.live)
        return (opening == "<!-- #" + name + " -->" || opening == "#" + name) &&
               (end == "<!-- #end -->" || end == "#end");
    return opening == "<!-- #" + name && end == "#end -->";
}

// The bytes of the block's lines, its marker lines included: as much as its commented form
// holds in one comment.
static size_t block_size(const block_fact &block, const std::vector<std::string_view> &lines) {
    std::string_view first = lines[block.line - 1], last = lines[block.end_line - 1];
    return last.data() + last.size() - first.data();
}

// The comments of the text with every block live, as the parser read them; none when it
// does not read that text.
static or_failure<std::optional<std::vector<comment_depth>>>
read_all_live(const program_settings &settings, const game_text &game,
              const std::vector<block_fact> &blocks) {
    std::unordered_set<std::string> names;
    for (const block_fact &block : blocks) names.insert(block.names.begin(), block.names.end());
    // No word of the file is " ": a chain that changes nothing where no block has a name,
    // and set lines that stay as they are.
    names.insert(" ");
    pass_chain chain;
    for (const std::string &name : names) chain.passes.push_back(enabling_pass(name.c_str(), " "));
    std::vector<comment_depth> comments;
    xml_judge_ptr judge = start_judge();
    watch_comments(*judge, comments);
    // The parser reads the bytes as they would be on disk, in the file's own encoding.
    text_check check{[](const char *, size_t) {},
                     [&]() -> or_failure<bool> { return judge_finish(*judge).well_formed; },
                     [&](const char *data, size_t size) { judge_feed(*judge, data, size); }};
    or_failure<bool> read = switch_trial(settings, chain, game, check);
    if (!read.ok()) return read.error();
    if (!*read) return std::optional<std::vector<comment_depth>>();
    return std::optional<std::vector<comment_depth>>(std::move(comments));
}

// Where each line's one comment stands among the comments; lines with several are left out.
static std::unordered_map<long, size_t> comment_at(const std::vector<comment_depth> &comments) {
    std::unordered_map<long, size_t> at;
    std::unordered_set<long> several;
    for (size_t i = 0; i < comments.size(); ++i)
        if (!at.emplace(comments[i].line, i).second) several.insert(comments[i].line);
    for (long line : several) at.erase(line);
    return at;
}

// Whether the block is a balanced stretch of the all-live text, inside the root element.
static bool balanced(const block_fact &block, const std::vector<comment_depth> &comments,
                     const std::unordered_map<long, size_t> &at) {
    auto opening = at.find(block.line), end = at.find(block.end_line);
    if (opening == at.end() || end == at.end() || end->second <= opening->second) return false;
    int depth = comments[opening->second].depth;
    if (depth < 1 || comments[end->second].depth != depth) return false;
    for (size_t i = opening->second + 1; i <= end->second; ++i)
        if (comments[i].least_since_last < depth) return false;
    return true;
}

// The groups none of whose picks would be refused, found as said above.
static or_failure<std::unordered_set<std::string>>
groups_no_pick_breaks(const program_settings &settings, const game_text &game,
                      const header_facts &facts, const std::vector<block_fact> &blocks,
                      const block_index &index) {
    std::unordered_set<std::string> cleared;
    or_failure<std::string> text = whole_text(settings, game.fd());
    if (!text.ok()) return text.error();
    std::vector<std::string_view> lines = lines_of(*text);
    if (!set_lines_plain(lines)) return cleared;
    or_failure<std::optional<std::vector<comment_depth>>> comments =
        read_all_live(settings, game, blocks);
    if (!comments.ok()) return comments.error();
    if (!*comments) return cleared;
    std::unordered_map<long, size_t> at = comment_at(**comments);
    // Each block's fitness: in a pick's forms, short enough to comment out, and balanced.
    std::vector<bool> fits(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        fits[i] = in_written_form(blocks[i], lines) &&
                  markup_surely_fits(block_size(blocks[i], lines)) &&
                  balanced(blocks[i], **comments, at);
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!blocks[i].live && !fits[i]) return cleared; // a pick keeps it commented
    for (const std::string &group : facts.groups) {
        auto choices = facts.choices.find(group);
        bool fit = simple_name(group);
        for (size_t c = 0; fit && choices != facts.choices.end() && c < choices->second.size();
             ++c) {
            const std::string &choice = choices->second[c];
            fit = simple_name(choice) && facts.groups_of.at(choice).size() == 1;
            auto naming = index.find(choice);
            if (naming != index.end())
                for (size_t i : naming->second) fit = fit && fits[i];
        }
        if (fit) cleared.insert(group);
    }
    return cleared;
}

// Every pick that would be refused, at the line that makes it so.
static std::optional<failure> check_picks(const program_settings &settings, const game_text &text,
                                          const header_facts &facts,
                                          const std::vector<block_fact> &blocks,
                                          const block_index &index,
                                          std::vector<file_fault> &faults) {
    or_failure<std::unordered_set<std::string>> cleared =
        groups_no_pick_breaks(settings, text, facts, blocks, index);
    if (!cleared.ok()) return cleared.error();
    for (const std::string &group : facts.groups) {
        auto choices = facts.choices.find(group);
        if (choices == facts.choices.end() || cleared->count(group)) continue;
        for (const std::string &choice : choices->second) {
            or_failure<std::optional<pick_refusal>> refused =
                try_pick(settings, group.c_str(), choice.c_str(), text);
            if (!refused.ok()) return refused.error();
            if (*refused) faults.push_back({(*refused)->line, (*refused)->message});
        }
    }
    return std::nullopt;
}

// Every fault of the file, in the order of the checks, from one reading of it.
static or_failure<std::vector<file_fault>> find_faults(const game_setup &setup) {
    const program_settings &settings = setup.settings;
    const char *name = settings.config_file.c_str();
    unique_fd fd(open_fd_here_or_installed(setup.places, name, nullptr));
    if (!fd) return unreadable(setup.places, name);
    or_failure<game_text> text = read_game_text(fd.fd, name);
    if (!text.ok()) return text.error();
    std::vector<file_fault> faults;
    or_failure<header_facts> facts = read_header_facts(settings, *text, faults);
    if (!facts.ok()) return facts.error();
    or_failure<std::vector<block_fact>> blocks = read_blocks(settings, *text, *facts, faults);
    if (!blocks.ok()) return blocks.error();
    const block_index index = index_blocks(*blocks);
    for (const std::string &group : facts->groups)
        check_group(group, *facts, *blocks, index, faults);
    check_shared_choices(*facts, faults);
    if (std::optional<failure> error = check_xml(settings, text->file, faults)) return *error;
    if (std::optional<failure> error = check_picks(settings, *text, *facts, *blocks, index, faults))
        return *error;
    return faults;
}

or_failure<std::vector<file_fault>> check_game_file(const game_setup &setup) {
    or_failure<std::vector<file_fault>> faults = find_faults(setup);
    if (!faults.ok()) return faults;
    std::stable_sort(faults->begin(), faults->end(),
                     [](const file_fault &a, const file_fault &b) { return a.line < b.line; });
    return faults;
}

// The setting switcher: rewrites the game's file line by line, turning blocks into their
// commented or live form, through the temporary file and one safe replacement.
#include "switcher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gi18n.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "block_lines.h"
#include "descriptors.h"
#include "ending_signals.h"
#include "file_reasons.h"
#include "filesystem_quirks.h"
#include "game_setup.h"
#include "header_reader.h"
#include "report.h"
#include "xml_scan.h"

// Whether the block that opens on `line` names `name`.
static bool names_choice(const line_parts &line, const char *name) {
    return any_block_name(line, [&](std::string_view word) { return word == name; });
}

// The form that a repair gives the block opening on `line`: live when it names the picked
// choice, commented when it names another choice of the group, else none (0).
static int repaired_form(const switch_pass &pass, const line_parts &line) {
    int form = 0;
    any_block_name(line, [&](std::string_view word) {
        if (word == pass.name) form = LIVE_FORM;
        if (form == 0 && pass.repairs->count(word)) form = COMMENTED_FORM;
        return form == LIVE_FORM;
    });
    return form;
}

static int form_of(const switch_pass &pass, const line_parts &line) {
    if (pass.repairs) return repaired_form(pass, line);
    return names_choice(line, pass.name) ? pass.setting : 0;
}

// The markers that a line gets in a form: whether it opens a comment, and whether it
// closes one.
struct marker_form {
    bool opener;
    bool closer;
};

static marker_form opening_form(int form) { return {true, form == LIVE_FORM}; }
static marker_form end_form(int form) { return {form == LIVE_FORM, true}; }

static bool has_form(const line_parts &parts, marker_form form) {
    return parts.opener() == form.opener && parts.closer() == form.closer;
}

// Whether the opening line, given `form`, leaves the parser reading the text beside its
// markers as before: what follows a closer is read, and stays read only while the line
// keeps a closer; a bare line's text beyond its names is read, and would go into the
// marker's comment.
static bool opening_keeps_text(std::string_view line, const line_parts &parts, marker_form form) {
    if (!parts.opener() &&
        holds_text(line.substr(parts.names_end, parts.words_end - parts.names_end)))
        return false;
    return form.closer || !parts.closer() || !holds_text(line.substr(parts.after));
}

// Whether the end line, given `form`, leaves the text before its markers read as before:
// that text stands inside the block, so it changes with the block's form. What follows the
// closer is read in both forms.
static bool end_keeps_text(std::string_view line, const line_parts &parts, marker_form form) {
    return has_form(parts, form) || !holds_text(line.substr(0, parts.lead_end));
}

// Appends the line with the markers of `form`, every other byte as it stands: an opener or
// a closer that the line has keeps its spacing, one that it lacks is put in as "<!-- " or
// " -->", and one that it must lose goes with its blanks.
static void write_in_form(std::string_view line, const line_parts &parts, marker_form form,
                          std::string &out) {
    out.append(line.substr(0, parts.lead_end));
    if (form.opener)
        out.append(parts.opener() ? line.substr(parts.lead_end, parts.hash - parts.lead_end)
                                  : "<!-- ");
    out.append(line.substr(parts.hash, parts.words_end - parts.hash));
    if (form.closer)
        out.append(parts.closer() ? line.substr(parts.words_end, parts.after - parts.words_end)
                                  : " -->");
    out.append(line.substr(parts.after)).append("\n");
}

// Writes the marker line in `form` when that keeps the reading of its text (`keeps`), else
// as it stands; false then.
static bool write_marker_line(std::string_view line, const line_parts &parts, marker_form form,
                              bool keeps, std::string &out) {
    if (!keeps) {
        out.append(line).append("\n");
        return false;
    }
    write_in_form(line, parts, form, out);
    return true;
}

// Writes the group's set line naming the pass's choice ("none" when it switches off): only
// the value after the group's name changes. A space follows the name, for an empty choice
// too unless the bytes kept after the value start with one: the header reader would read
// a closer or a NUL byte right after the name as a part of it.
static void write_set_line(const switch_pass &pass, std::string_view line, const line_parts &parts,
                           std::string &out) {
    const char *choice = pass.setting == COMMENTED_FORM ? "none" : pass.name;
    std::string_view kept = line.substr(parts.words_end);
    out.append(line.substr(0, parts.group_end));
    if (*choice || kept.substr(0, 1) != " ") out.append(" ");
    out.append(choice).append(kept).append("\n");
}

std::optional<stuck_reason> switch_line(switch_pass &pass, std::string_view line, std::string &out,
                                        std::string &cut) {
    line_parts parts = parse_line(line, cut);
    auto copy = [&]() -> std::optional<stuck_reason> {
        out.append(line).append("\n");
        return std::nullopt;
    };
    auto kept = [](bool rewritten) -> std::optional<stuck_reason> {
        if (rewritten) return std::nullopt;
        return stuck_reason::text_beside_marker;
    };
    switch (parts.kind) {
    case line_kind::plain:
        return copy();
    case line_kind::end: {
        int was = pass.commenting;
        pass.commenting = 0;
        if (was == 0) return copy();
        marker_form form = end_form(was);
        return kept(write_marker_line(line, parts, form, end_keeps_text(line, parts, form), out));
    }
    case line_kind::set:
        if (set_group_of(line, parts) != pass.group) return copy();
        // Its words end at the first "-->", so such a name would not be read back whole.
        if (pass.setting == LIVE_FORM && strstr(pass.name, "-->")) {
            copy();
            return stuck_reason::closer_in_name;
        }
        write_set_line(pass, line, parts, out);
        return std::nullopt;
    case line_kind::opening:
        break;
    }
    // A repair decides again at every opening line that names a choice of the group, so
    // that blocks nested in each other still each get their own form.
    if (pass.commenting == 0 || pass.repairs) {
        int form = form_of(pass, parts);
        if (form != 0) pass.commenting = form;
    }
    if (pass.commenting == 0) return copy();
    marker_form form = opening_form(pass.commenting);
    return kept(write_marker_line(line, parts, form, opening_keeps_text(line, parts, form), out));
}

switch_pass disabling_pass(const char *choice, const char *group) {
    return {COMMENTED_FORM, choice, group, 0};
}

switch_pass enabling_pass(const char *choice, const char *group) {
    return {LIVE_FORM, choice, group, 0};
}

switch_pass repairing_pass(const char *choice, const char *group,
                           const std::unordered_set<std::string_view> &others) {
    return {LIVE_FORM, choice, group, 0, &others};
}

// Notes the line being switched when pass `i` could not rewrite it.
static void note_stuck(pass_chain &chain, size_t i, std::optional<stuck_reason> stuck) {
    if (stuck) chain.stuck.push_back({chain.line, chain.passes[i].group, *stuck});
}

// The line through the passes given, in order. Each pass but the last writes into one of
// two buffers in turn, which the next pass reads, without its line end.
static void switch_line_through(pass_chain &chain, const std::vector<size_t> &order,
                                std::string_view line, std::string &out) {
    size_t last = order.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        std::string &between = chain.between[i % 2];
        between.clear();
        note_stuck(chain, order[i], switch_line(chain.passes[order[i]], line, between, chain.cut));
        between.pop_back();
        line = between;
    }
    note_stuck(chain, order[last], switch_line(chain.passes[order[last]], line, out, chain.cut));
}

// Up to this many passes, every line goes through them all: a pick's one or two.
static const size_t SHORT_CHAIN = 2;

static void index_passes(pass_chain &chain) {
    for (size_t i = 0; i < chain.passes.size(); ++i) {
        const switch_pass &pass = chain.passes[i];
        chain.by_name[pass.name].push_back(i);
        chain.by_group[pass.group].push_back(i);
        if (pass.repairs)
            for (std::string_view other : *pass.repairs) chain.by_name[other].push_back(i);
    }
}

static void add_passes_of(pass_chain &chain,
                          const std::unordered_map<std::string_view, std::vector<size_t>> &index,
                          std::string_view key) {
    auto found = index.find(key);
    if (found != index.end())
        chain.concerned.insert(chain.concerned.end(), found->second.begin(), found->second.end());
}

// The passes that can change the line, in chain order: a pass leaves every other line as
// it stands.
// An opening line concerns the passes of the names it holds, a set line those of its
// group, and both and an end line the passes inside a block.
static void find_concerned(pass_chain &chain, std::string_view line) {
    chain.concerned.clear();
    line_parts parts = parse_line(line, chain.cut);
    switch (parts.kind) {
    case line_kind::plain:
        return;
    case line_kind::set:
        add_passes_of(chain, chain.by_group, set_group_of(line, parts));
        break;
    case line_kind::opening:
        any_block_name(parts, [&](std::string_view name) {
            add_passes_of(chain, chain.by_name, name);
            return false;
        });
        break;
    case line_kind::end:
        break;
    }
    chain.concerned.insert(chain.concerned.end(), chain.inside.begin(), chain.inside.end());
    std::sort(chain.concerned.begin(), chain.concerned.end());
    chain.concerned.erase(std::unique(chain.concerned.begin(), chain.concerned.end()),
                          chain.concerned.end());
}

// The passes inside a block after the line: those that were, less those that the line
// closed, and those that it opened.
static void update_inside(pass_chain &chain) {
    auto outside = [&](size_t i) { return chain.passes[i].commenting == 0; };
    chain.inside.erase(std::remove_if(chain.inside.begin(), chain.inside.end(), outside),
                       chain.inside.end());
    for (size_t i : chain.concerned)
        if (!outside(i) &&
            std::find(chain.inside.begin(), chain.inside.end(), i) == chain.inside.end())
            chain.inside.push_back(i);
}

static void switch_line_through(pass_chain &chain, std::string_view line, std::string &out) {
    if (chain.passes.size() <= SHORT_CHAIN) {
        chain.concerned.resize(chain.passes.size());
        for (size_t i = 0; i < chain.passes.size(); ++i) chain.concerned[i] = i;
        return switch_line_through(chain, chain.concerned, line, out);
    }
    if (chain.by_group.empty()) index_passes(chain);
    find_concerned(chain, line);
    if (chain.concerned.empty()) {
        out.append(line).append("\n");
        return;
    }
    switch_line_through(chain, chain.concerned, line, out);
    update_inside(chain);
}

// Reads and writes go in chunks of this size; a line longer than one chunk makes the
// input buffer grow to hold it whole.
static const size_t CHUNK = 64 * 1024;

static bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a temporary file, once open, could be one that only this pass writes: a regular
// file of this user's, and not the game's file, which writing would destroy before it is
// read. A device or a pipe would swallow the text or never end when read back, and another
// user's file could change under the pass.
static bool is_own_regular_file(const struct stat &st, const struct stat &game) {
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && !same_file(st, game);
}

// Opens the temporary file `name` for writing, made with `bits` where it does not exist.
// One of this user's own that this user may not write (left read-only by an earlier
// version of the program, or by hand) is the user's to replace: its name is given to a
// new file rather than failing every pick from now on. Never the game's file.
static unique_fd open_or_replace(const char *name, mode_t bits, const struct stat &game) {
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    unique_fd fd(open(name, flags, bits));
    struct stat st;
    if (fd || errno != EACCES || lstat(name, &st) != 0 || !is_own_regular_file(st, game) ||
        unlink(name) != 0)
        return fd;
    return unique_fd(open(name, flags | O_EXCL, bits));
}

// Why a temporary file open as `st` is not one that only this pass writes, or empty.
static std::string why_not_private(const struct stat &st, const struct stat &game) {
    /* TRANSLATORS: why a file could not be used, after its path and a colon, as the
       system's own reasons ("Permission denied") stand there. */
    if (!S_ISREG(st.st_mode)) return _("not a regular file");
    /* TRANSLATORS: why the temporary file could not be used, after its path and a colon. */
    if (st.st_uid != geteuid()) return _("owned by another user");
    /* TRANSLATORS: why the temporary file could not be used, after its path and a colon:
       the settings name the game file as the temporary file. */
    if (same_file(st, game)) return _("the game file itself");
    return "";
}

// Opens the temporary file for this pass alone: never through a symbolic link, and never
// a device, which merely opening can start. Where modes mean something, nobody else may
// write it (someone who could may already hold it open), a new one gets no permission
// bits for others that the game's file lacks and no write bit but the owner's, and an old
// one loses them. The owner keeps reading and writing it whatever the game's file allows:
// a read-only game file must not leave behind a temporary file that no later pick can
// write. On a filesystem that gives every file the mounting user and one mode, no other
// user can own a file and no mode can be narrowed: there the file is used when the mount
// lets nobody read or write it whom it does not let read or write the game's file.
// Where it cannot be used, `why` says so.
static unique_fd open_private_for_writing(const char *name, const struct stat &game,
                                          std::string &why) {
    struct stat st;
    if (lstat(name, &st) == 0 && (!S_ISREG(st.st_mode) || same_file(st, game))) {
        why = why_not_private(st, game);
        return unique_fd();
    }
    mode_t game_bits = (game.st_mode & 0666) | S_IRUSR | S_IWUSR;
    // Made by this pass, it is nobody else's to write, whatever the game's file allows.
    mode_t new_bits = game_bits & ~(S_IWGRP | S_IWOTH);
    unique_fd fd = open_or_replace(name, new_bits, game);
    if (!fd || fstat(fd.fd, &st) != 0) {
        why = system_reason(errno);
        return unique_fd();
    }
    why = why_not_private(st, game);
    if (!why.empty()) return unique_fd();
    mode_t extra = st.st_mode & 0777 & ~game_bits;
    if (only_owner_may_write(st) && (!extra || fchmod(fd.fd, st.st_mode & 07777 & ~extra) == 0))
        return fd;
    if (modes_are_fixed(fd.fd, st) && !(st.st_mode & 0066 & ~game.st_mode)) return fd;
    /* TRANSLATORS: why the temporary file could not be used, after its path and a colon. */
    why = _("other users may write to it");
    return unique_fd();
}

// Opens the temporary file under its plain name or else its fallback path, and holds it
// for this pass: another instance switching another file through the same temporary
// file waits. Not emptied here but cut to the new length at the end: writing over the
// pages of the last pass costs less than freeing them and allocating new ones.
static or_failure<unique_fd> open_temp_for_writing(const game_setup &setup, int game_fd) {
    const program_settings &settings = setup.settings;
    struct stat game;
    if (fstat(game_fd, &game) != 0)
        return failed(_("Unable to read from %s\n"), settings.config_file.c_str());
    std::string why_here, why_there;
    std::string fallback = in_installation(setup.places, settings.temp_file);
    unique_fd fd = open_private_for_writing(settings.temp_file.c_str(), game, why_here);
    if (!fd) fd = open_private_for_writing(fallback.c_str(), game, why_there);
    if (!fd) {
        failure why = failed(_("Unable to write to %s\n"), settings.temp_file.c_str());
        why.message += file_reason(settings.temp_file.c_str(), why_here);
        if (settings.temp_file[0] != '/') why.message += file_reason(fallback, why_there);
        return why;
    }
    while (flock(fd.fd, LOCK_EX) != 0 && errno == EINTR) continue;
    return fd;
}

// Collects the rewritten text and hands it in large writes to the temporary file and to
// the file that will replace the game's, counting what has been written so that the
// rewrite in place copies exactly that. A trial writes to neither.
struct temp_writer {
    const program_settings &settings;    // the files' names, as the messages give them
    int fd;                              // -1 in a trial
    replacement *next;                   // null in a trial
    text_check *check;                   // sees the text as it goes out, where there is one
    std::optional<text_encoder> encoder; // for a file that is not plain
    std::string pending;
    std::string encoded; // the pending text in the file's own form
    off_t written = 0;
    std::optional<failure> error = {}; // a write to the temporary file failed: nothing goes out now
};

static void write_out(temp_writer &wp, const char *data, size_t size) {
    if (wp.error) return;
    if (wp.check) wp.check->feed(data, size);
    if (wp.encoder) {
        wp.encoded.clear();
        encode_text(*wp.encoder, data, size, wp.encoded);
        if (wp.encoder->broken) {
            wp.error = failed(_("Unable to write %s back in its own encoding\n"),
                              wp.settings.config_file.c_str());
            return;
        }
        data = wp.encoded.data();
        size = wp.encoded.size();
    }
    if (wp.fd >= 0 && !write_all(wp.fd, data, size)) {
        wp.error = failed(_("Unable to write to %s\n"), wp.settings.temp_file.c_str());
        return;
    }
    if (wp.next) write_replacement(*wp.next, data, size);
    if (wp.check && wp.check->feed_bytes) wp.check->feed_bytes(data, size);
    wp.written += size;
}

static void flush(temp_writer &wp) {
    write_out(wp, wp.pending.data(), wp.pending.size());
    wp.pending.clear();
}

static void flush_when_full(temp_writer &wp) {
    if (wp.pending.size() >= CHUNK) flush(wp);
}

// Text that goes out as it came in: long stretches are written straight from the read
// buffer rather than copied into `pending` first.
static void put_unchanged(temp_writer &wp, const char *data, size_t size) {
    if (size < CHUNK / 4) {
        wp.pending.append(data, size);
        return flush_when_full(wp);
    }
    flush(wp);
    write_out(wp, data, size);
}

// The target's text as it is read: the unread lines lie in [begin, end) of `buffer`.
// Reading stops early when another program opens the file for writing (`leased`: the
// descriptor that holds the lease): it waits until this pass lets go of the file.
struct line_reader {
    const char *config_file; // the game file's name, as the messages give it
    int fd;
    int leased;
    std::vector<char> buffer = std::vector<char>(CHUNK);
    size_t begin = 0;
    size_t end = 0;
    bool at_end = false;
    std::optional<failure> error = {}; // the read that failed, which ended the reading
};

// Moves the unfinished line to the front and reads more behind it; grows the buffer
// when that line fills it. False at the end of the file, and when a read fails.
static bool read_more(line_reader &rp) {
    if (rp.at_end || (rp.leased >= 0 && writer_arrived(rp.leased))) return false;
    memmove(rp.buffer.data(), rp.buffer.data() + rp.begin, rp.end - rp.begin);
    rp.end -= rp.begin;
    rp.begin = 0;
    if (rp.end == rp.buffer.size()) rp.buffer.resize(rp.buffer.size() * 2);
    ssize_t n = read_some(rp.fd, rp.buffer.data() + rp.end, rp.buffer.size() - rp.end);
    if (n < 0) {
        rp.error = failed(_("Unable to read from %s\n"), rp.config_file);
        return false;
    }
    rp.end += n;
    rp.at_end = n == 0;
    return !rp.at_end;
}

// The first "#" from `p` on: only a line that holds one can come out other than it went
// in, so everything before its line is copied unchanged.
static const char *next_event(const char *p, const char *stop) {
    auto hash = static_cast<const char *>(memchr(p, '#', stop - p));
    return hash ? hash : stop;
}

// The line through the passes, unless the parser reads its marker as text: such a line no
// pass may change.
static void switch_event_line(pass_chain &chain, std::string_view line, std::string &out) {
    if (parse_line_in(chain.xml, line, chain.cut).kind == line_kind::plain) {
        out.append(line).append("\n");
        return;
    }
    switch_line_through(chain, line, out);
}

// Runs the complete lines in [begin, end) through the passes. Only the lines that hold
// an event are taken apart; the stretches between them are copied in one piece.
static void switch_lines(pass_chain &chain, line_reader &rp, temp_writer &wp) {
    const char *p = rp.buffer.data() + rp.begin;
    const char *stop = rp.buffer.data() + rp.end;
    const char *run = p;
    for (const char *event; (event = next_event(p, stop)) < stop;) {
        auto nl = static_cast<const char *>(memchr(event, '\n', stop - event));
        if (!nl) break;
        auto before = static_cast<const char *>(memrchr(p, '\n', event - p));
        const char *line = before ? before + 1 : p;
        put_unchanged(wp, run, line - run);
        chain.line += std::count(p, line, '\n') + 1;
        scan_xml(chain.xml, p, line - p);
        switch_event_line(chain, std::string_view(line, nl - line), wp.pending);
        flush_when_full(wp);
        p = run = nl + 1;
    }
    // What follows the last line end waits for the rest of its line.
    auto last = static_cast<const char *>(memrchr(p, '\n', stop - p));
    const char *unfinished = last ? last + 1 : p;
    chain.line += std::count(p, unfinished, '\n');
    scan_xml(chain.xml, p, unfinished - p);
    put_unchanged(wp, run, unfinished - run);
    rp.begin = unfinished - rp.buffer.data();
}

// Rewrites the whole of the game's text, from the current offset of what the readers read,
// into the temporary file and the replacement, where there are, in the file's own form;
// returns the number of bytes written. The first failed read or write ends the rewrite.
static or_failure<off_t> switch_file(const program_settings &settings, pass_chain &chain,
                                     const game_text &text, int leased, int wp_fd,
                                     replacement *next, text_check *check) {
    line_reader rp{settings.config_file.c_str(), text.fd(), leased};
    temp_writer wp{settings, wp_fd, next, check, std::nullopt, {}, {}, 0};
    if (!text.form.plain) wp.encoder.emplace(text.form);
    chain.line = 0;
    chain.xml = xml_scanner();
    chain.stuck.clear();
    wp.pending.reserve(CHUNK + CHUNK / 2);
    bool more = read_more(rp);
    // A byte order mark is no part of the first line's words, and stays where it is.
    if (more && rp.end >= BYTE_ORDER_MARK_SIZE &&
        memcmp(rp.buffer.data(), BYTE_ORDER_MARK, BYTE_ORDER_MARK_SIZE) == 0) {
        put_unchanged(wp, rp.buffer.data(), BYTE_ORDER_MARK_SIZE);
        rp.begin = BYTE_ORDER_MARK_SIZE;
    }
    for (; more; more = read_more(rp)) {
        switch_lines(chain, rp, wp);
        if (wp.error) return *wp.error;
    }
    if (rp.error) return *rp.error;
    // A last line without a line end is given none.
    if (rp.begin < rp.end) {
        std::string_view last(rp.buffer.data() + rp.begin, rp.end - rp.begin);
        ++chain.line;
        switch_event_line(chain, last, wp.pending);
        wp.pending.pop_back();
    }
    flush(wp);
    if (wp.error) return *wp.error;
    if (wp.encoder && !encoding_finished(*wp.encoder))
        return failed(_("Unable to write %s back in its own encoding\n"),
                      settings.config_file.c_str());
    return wp.written;
}

or_failure<bool> switch_trial(const program_settings &settings, pass_chain &chain,
                              const game_text &text, text_check &check) {
    if (lseek(text.fd(), 0, SEEK_SET) != 0) return false;
    or_failure<off_t> written = switch_file(settings, chain, text, -1, -1, nullptr, &check);
    if (!written.ok()) return written.error();
    return check.accept();
}

// A file that the turn's name leads to is the source; where there is none, the file under
// the plain name, else the one beside the program: its text goes to a new file.
or_failure<game_source> open_source(const game_setup &setup, const file_turn &turn) {
    const program_settings &settings = setup.settings;
    game_source source;
    bool not_regular = false;
    if (turn.directory)
        source.fd =
            unique_fd(open_regular_file(turn.directory.fd, turn.name.c_str(), &not_regular));
    source.is_target = bool(source.fd);
    if (!source.is_target && turn.directory)
        source.target = stamp_at(turn.directory.fd, turn.name.c_str());
    for (std::string path :
         {settings.config_file, in_installation(setup.places, settings.config_file)}) {
        if (source.fd || not_regular) break;
        source.path = path;
        source.fd = unique_fd(open_regular_file(AT_FDCWD, path.c_str(), &not_regular));
    }
    struct stat st;
    if (!source.fd) return unreadable(setup.places, settings.config_file.c_str());
    if (fstat(source.fd.fd, &st) != 0)
        return failed(_("Unable to read from %s\n"), settings.config_file.c_str());
    writers now = settle_writers(source.fd.fd, stamp_of(st), setup.writers_seen);
    source.settled = now != writers::busy;
    source.leased = now == writers::held_off;
    // Taken once the lease holds, so that no write slips in between unseen.
    if (fstat(source.fd.fd, &st) != 0)
        return failed(_("Unable to read from %s\n"), settings.config_file.c_str());
    source.stamp = stamp_of(st);
    or_failure<game_text> text = read_game_text(source.fd.fd, settings.config_file.c_str());
    if (!text.ok()) return text.error();
    source.text = std::move(*text);
    return source;
}

bool source_unchanged(const game_source &source, const file_turn &turn) {
    struct stat st;
    if (source.leased && writer_arrived(source.fd.fd)) return false;
    if (fstat(source.fd.fd, &st) != 0 || !same_stamp(stamp_of(st), source.stamp)) return false;
    if (source.is_target)
        return same_stamp(stamp_at(turn.directory.fd, turn.name.c_str()), source.stamp);
    return same_stamp(stamp_at(AT_FDCWD, source.path.c_str()), source.stamp) &&
           (!turn.directory ||
            same_stamp(stamp_at(turn.directory.fd, turn.name.c_str()), source.target));
}

// Cuts the temporary file to the length of the text written and closes it. The rewrite in
// place reads the text back from it: through the descriptor returned, this pass's own,
// never by name, so the bytes are the ones it wrote.
static or_failure<unique_fd> finish_temp(const program_settings &settings, unique_fd &wp,
                                         off_t written) {
    if (!cut_to_size(wp.fd, written))
        return failed(_("Unable to write to %s\n"), settings.temp_file.c_str());
    unique_fd tp(dup(wp.fd));
    if (!close_checked(wp)) return failed(_("Unable to write to %s\n"), settings.temp_file.c_str());
    if (!tp) return failed(_("Unable to read from %s\n"), settings.temp_file.c_str());
    return tp;
}

// Whether the check lets the new text take the game file's place; without one it may.
static or_failure<bool> accepted_by(text_check *check) {
    if (!check) return true;
    return check->accept();
}

// The game file keeps its old text; beneath the message, where it is and why, where the
// system said.
static std::string unwritable_text(const game_setup &setup, int error) {
    std::string text = formatted(_("Unable to write  to %s\n"), setup.settings.config_file.c_str());
    if (error) text += file_reason(game_file_path(setup), system_reason(error));
    return text;
}

// The rewrite from the moment its replacement is prepared.
static or_failure<rewrite_result> write_and_replace(const game_setup &setup, const file_turn &turn,
                                                    game_source &source, pass_chain &chain,
                                                    std::vector<std::string> &said,
                                                    text_check *check, unique_fd &wp,
                                                    replacement &next) {
    const program_settings &settings = setup.settings;
    or_failure<off_t> written = switch_file(settings, chain, source.text,
                                            source.leased ? source.fd.fd : -1, wp.fd, &next, check);
    if (!written.ok()) return written.error();
    or_failure<unique_fd> tp = finish_temp(settings, wp, *written);
    if (!tp.ok()) return tp.error();
    if (!source_unchanged(source, turn)) {
        abandon_replacement(next, turn);
        return rewrite_result::changed;
    }
    or_failure<bool> accepted = accepted_by(check);
    if (!accepted.ok()) return accepted.error();
    if (!*accepted) {
        abandon_replacement(next, turn);
        return rewrite_result::refused;
    }
    switch (finish_replacement(next, turn, tp->fd, *written)) {
    case replace_result::replaced:
        return rewrite_result::written;
    case replace_result::changed:
        return rewrite_result::changed;
    case replace_result::cannot_write:
        said.push_back(unwritable_text(setup, next.error));
        return rewrite_result::write_failed;
    case replace_result::cannot_read:
        return failed(_("Unable to read from %s\n"), settings.temp_file.c_str());
    }
    return rewrite_result::write_failed;
}

or_failure<rewrite_result> rewrite(const game_setup &setup, const file_turn &turn,
                                   game_source &source, pass_chain &chain,
                                   std::vector<std::string> &said, text_check *check) {
    if (lseek(source.text.fd(), 0, SEEK_SET) != 0)
        return failed(_("Unable to read from %s\n"), setup.settings.config_file.c_str());
    or_failure<unique_fd> wp = open_temp_for_writing(setup, source.fd.fd);
    if (!wp.ok()) return wp.error();
    replacement next = prepare_replacement(turn);
    // A new file that has a name from the start lies beside the target until it is in
    // place: the signals that ask to end wait until then.
    std::optional<ending_signals_held> held;
    if (!next.name.empty()) held.emplace();
    next.expected = source.is_target ? source.stamp : source.target;
    next.leased = source.leased ? source.fd.fd : -1;
    or_failure<rewrite_result> result =
        write_and_replace(setup, turn, source, chain, said, check, *wp, next);
    // Whoever reports the failure may end the process: no new file is left beside the
    // target for the next pick to find.
    if (!result.ok()) abandon_replacement(next, turn);
    return result;
}

or_failure<rewrite_result> preview(const game_setup &setup, const file_turn &turn,
                                   game_source &source, pass_chain &chain, text_check &check) {
    or_failure<bool> accepted = switch_trial(setup.settings, chain, source.text, check);
    if (!accepted.ok()) return accepted.error();
    if (!source_unchanged(source, turn)) return rewrite_result::changed;
    return *accepted ? rewrite_result::written : rewrite_result::refused;
}

std::string kept_changing_text(const game_setup &setup) {
    return formatted(_("The file %s keeps changing; it was left as it is\n"),
                     setup.settings.config_file.c_str());
}

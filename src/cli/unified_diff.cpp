#include "unified_diff.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A line with its line end, when it has one, and a hash that makes most comparisons one
// of two numbers.
struct line {
    std::string_view text;
    size_t hash;
    bool operator==(const line &other) const { return hash == other.hash && text == other.text; }
};

std::vector<line> lines_of(std::string_view text) {
    std::vector<line> lines;
    lines.reserve(std::count(text.begin(), text.end(), '\n') + 1);
    std::hash<std::string_view> hash;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view piece = text.substr(at, end - at);
        lines.push_back({piece, hash(piece)});
        at = end;
    }
    return lines;
}

enum class edit : char { same = ' ', removed = '-', added = '+' };

// One line of the diff: what happens to it, and where it stands in each text (in the
// text that lacks it, how many of that text's lines come before it).
struct step {
    edit kind;
    size_t old_at;
    size_t new_at;
};

using span = std::pair<size_t, size_t>; // [first, last) of a text's lines

// Beyond this many differences in the part between the common start and end, the search
// for the shortest edit costs more than it is worth: the rest is paired line for line.
const long MOST_DIFFERENCES = 1000;

// The shortest edit of old[a] into new[b] (Myers' greedy search, one frontier kept per
// difference so that the path can be walked back); false when it needs more than
// MOST_DIFFERENCES.
bool shortest_edit(const std::vector<line> &old_lines, span a, const std::vector<line> &new_lines,
                   span b, std::vector<step> &out) {
    long n = a.second - a.first, m = b.second - b.first;
    long most = std::min(n + m, MOST_DIFFERENCES);
    auto same = [&](long x, long y) { return old_lines[a.first + x] == new_lines[b.first + y]; };
    std::vector<long> v(2 * most + 3, 0);
    const long offset = most + 1;
    std::vector<std::vector<long>> frontiers; // for each d, v[k] for k in [-d, d]
    long found = -1;
    for (long d = 0; d <= most && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                         ? v[offset + k + 1]
                         : v[offset + k - 1] + 1;
            long y = x - k;
            while (x < n && y < m && same(x, y)) ++x, ++y;
            v[offset + k] = x;
            if (x >= n && y >= m) found = d;
        }
        frontiers.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
    }
    if (found < 0) return false;

    std::vector<step> backwards;
    long x = n, y = m;
    for (long d = found; d > 0; --d) {
        const std::vector<long> &previous = frontiers[d - 1]; // index k + d - 1
        long k = x - y;
        auto at = [&](long kk) { return previous[kk + d - 1]; };
        long prev_k = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        long prev_x = at(prev_k), prev_y = prev_x - prev_k;
        while (x > prev_x && y > prev_y) {
            --x, --y;
            backwards.push_back({edit::same, a.first + x, b.first + y});
        }
        if (x == prev_x)
            backwards.push_back({edit::added, a.first + x, b.first + prev_y});
        else
            backwards.push_back({edit::removed, a.first + prev_x, b.first + y});
        x = prev_x, y = prev_y;
    }
    while (x > 0 && y > 0) {
        --x, --y;
        backwards.push_back({edit::same, a.first + x, b.first + y});
    }
    out.insert(out.end(), backwards.rbegin(), backwards.rend());
    return true;
}

// A valid edit, if not the shortest, in one walk: lines paired by their place.
void paired_edit(const std::vector<line> &old_lines, span a, const std::vector<line> &new_lines,
                 span b, std::vector<step> &out) {
    size_t x = a.first, y = b.first;
    for (; x < a.second && y < b.second; ++x, ++y) {
        if (old_lines[x] == new_lines[y]) {
            out.push_back({edit::same, x, y});
            continue;
        }
        out.push_back({edit::removed, x, y});
        out.push_back({edit::added, x + 1, y});
    }
    for (; x < a.second; ++x) out.push_back({edit::removed, x, y});
    for (; y < b.second; ++y) out.push_back({edit::added, x, y});
}

void edit_between(const std::vector<line> &old_lines, span a, const std::vector<line> &new_lines,
                  span b, std::vector<step> &out) {
    if (!shortest_edit(old_lines, a, new_lines, b, out))
        paired_edit(old_lines, a, new_lines, b, out);
}

// Where the two parts have as many lines, as a rewrite of blocks leaves them, the lines
// that stand unchanged in the same place anchor the edit, and only the runs of changed lines
// between them are searched. Readers then see each changed line beside what it became,
// rather than a shorter edit that pairs a block's end line with another block's, and the
// search stays short however large the file.
void anchored_edit(const std::vector<line> &old_lines, span a, const std::vector<line> &new_lines,
                   span b, std::vector<step> &out) {
    size_t length = a.second - a.first;
    for (size_t i = 0; i < length;) {
        if (old_lines[a.first + i] == new_lines[b.first + i]) {
            out.push_back({edit::same, a.first + i, b.first + i});
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < length && !(old_lines[a.first + end] == new_lines[b.first + end])) ++end;
        edit_between(old_lines, {a.first + i, a.first + end}, new_lines,
                     {b.first + i, b.first + end}, out);
        i = end;
    }
}

// The edit of the whole text: the common start and end are the same lines, and the search
// runs on what lies between.
std::vector<step> edit_of(const std::vector<line> &old_lines, const std::vector<line> &new_lines) {
    size_t n = old_lines.size(), m = new_lines.size(), start = 0, end = 0;
    while (start < n && start < m && old_lines[start] == new_lines[start]) ++start;
    while (end < n - start && end < m - start && old_lines[n - 1 - end] == new_lines[m - 1 - end])
        ++end;
    std::vector<step> steps;
    steps.reserve(std::max(n, m) + 2 * MOST_DIFFERENCES);
    for (size_t i = 0; i < start; ++i) steps.push_back({edit::same, i, i});
    span a{start, n - end}, b{start, m - end};
    if (n == m)
        anchored_edit(old_lines, a, new_lines, b, steps);
    else
        edit_between(old_lines, a, new_lines, b, steps);
    for (size_t i = end; i > 0; --i) steps.push_back({edit::same, n - i, m - i});
    return steps;
}

const size_t CONTEXT = 3;

// A hunk's range in one text: its first line counted from 1, or, when it holds none of
// that text's lines, the number of the line before it.
std::string range(size_t first, size_t count) {
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

void append_line(std::string &out, char kind, std::string_view text) {
    out += kind;
    out.append(text);
    if (text.empty() || text.back() != '\n') out += "\n\\ No newline at end of file\n";
}

void append_hunk(std::string &out, const std::vector<step> &steps, size_t from, size_t to,
                 const std::vector<line> &old_lines, const std::vector<line> &new_lines) {
    size_t old_count = 0, new_count = 0;
    for (size_t i = from; i < to; ++i) {
        old_count += steps[i].kind != edit::added;
        new_count += steps[i].kind != edit::removed;
    }
    out += "@@ -" + range(steps[from].old_at, old_count) + " +" +
           range(steps[from].new_at, new_count) + " @@\n";
    for (size_t i = from; i < to; ++i) {
        const step &s = steps[i];
        append_line(out, char(s.kind),
                    s.kind == edit::added ? new_lines[s.new_at].text : old_lines[s.old_at].text);
    }
}

size_t next_change(const std::vector<step> &steps, size_t from) {
    while (from < steps.size() && steps[from].kind == edit::same) ++from;
    return from;
}

} // namespace

std::string unified_diff(std::string_view before, std::string_view after,
                         const std::string &label) {
    if (before == after) return "";
    std::vector<line> old_lines = lines_of(before), new_lines = lines_of(after);
    std::vector<step> steps = edit_of(old_lines, new_lines);
    std::string out = "--- " + label + "\n+++ " + label + "\n";
    for (size_t change = next_change(steps, 0); change < steps.size();) {
        size_t from = change > CONTEXT ? change - CONTEXT : 0;
        // Changes closer than twice the context share a hunk.
        size_t end = change;
        for (;;) {
            while (end < steps.size() && steps[end].kind != edit::same) ++end;
            size_t next = next_change(steps, end);
            if (next == steps.size() || next - end > 2 * CONTEXT) {
                change = next;
                break;
            }
            end = next;
        }
        append_hunk(out, steps, from, std::min(end + CONTEXT, steps.size()), old_lines, new_lines);
    }
    return out;
}

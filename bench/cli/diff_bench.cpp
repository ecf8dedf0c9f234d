// Times the unified diff that --dry-run and --diff print, on generated game files of
// several sizes: with a few changed lines spread over the file, as a run of picks changes
// it, with lines inserted, and with every line changed, as the first rewrite of a file with
// carriage returns does. It reports the old text's MB/s.
//
//   diff_bench [benchmark flags]
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "large_game_file.h"
#include "unified_diff.h"

namespace {

// A game file of about `mebibytes` MiB.
std::string GameOf(int mebibytes) { return large_game_file(mebibytes * 5800); }

// The text with `count` lines spread evenly over it replaced, the way picks switch the
// opening and end lines of blocks, or with a line inserted before each of them, which
// leaves the texts' lengths apart and so takes the search over the whole file.
std::string WithChangedLines(const std::string &text, int count, bool insert = false) {
    std::vector<size_t> starts{0};
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at)
        starts.push_back(at + 1);
    std::string out;
    size_t step = starts.size() / (count + 1), from = 0;
    for (int i = 1; i <= count; ++i) {
        size_t line = starts[i * step], end = starts[i * step + 1];
        out.append(text, from, line - from).append("<!-- changed -->\n");
        from = insert ? line : end;
    }
    return out.append(text, from, std::string::npos);
}

std::string WithCarriageReturns(const std::string &text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

void Run(benchmark::State &state, const std::string &before, const std::string &after) {
    size_t size = 0;
    for (auto _ : state) {
        std::string diff = unified_diff(before, after, "quorvane.xml");
        size += diff.size();
        benchmark::DoNotOptimize(diff);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(before.size()));
    state.counters["diff_KiB"] = double(size) / state.iterations() / 1024;
}

// Arguments: the file's MiB, and the number of changed lines.
void BM_FewLines(benchmark::State &state) {
    std::string before = GameOf(state.range(0));
    Run(state, WithChangedLines(before, state.range(1)), before);
}

void BM_LinesInserted(benchmark::State &state) {
    std::string before = GameOf(state.range(0));
    Run(state, before, WithChangedLines(before, state.range(1), true));
}

void BM_EveryLine(benchmark::State &state) {
    std::string before = GameOf(state.range(0));
    Run(state, before, WithCarriageReturns(before));
}

BENCHMARK(BM_FewLines)
    ->Args({1, 8})
    ->Args({8, 8})
    ->Args({8, 64})
    ->Args({8, 512})
    ->Args({64, 64})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesInserted)
    ->Args({8, 8})
    ->Args({8, 64})
    ->Args({8, 512})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryLine)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

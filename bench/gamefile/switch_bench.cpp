// Times one switcher pass over generated configuration files of several sizes against a
// baseline that moves the same bytes as often (into the temporary file and back) with
// plain buffered reads and writes and no parsing. Both are timed in turn in every
// iteration, so that the load of a shared machine falls on both alike.
//
//   switch_bench [benchmark flags]      runs the benchmark in $TMPDIR (or /tmp)
//   switch_bench --generate FILE BYTES  only writes a generated file, for comparisons
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_support.h"
#include "game_setup.h"
#include "header_reader.h"
#include "pick.h"
#include "report.h"
#include "settings.h"
#include "switch_passes.h"
#include "switcher.h"

namespace {

const size_t BUFFER = 128 * 1024;

// A header and then setting blocks of three choices of one group, A live and B and C
// commented out, each with a few body lines, until the file has about `size` bytes.
void Generate(const std::string &path, size_t size) {
    FILE *fp = fopen(path.c_str(), "w");
    if (!fp) throw std::runtime_error("cannot write " + path);
    size_t written = fprintf(fp, "<?xml version=\"1.0\"?>\n<!-- #groups Detail -->\n"
                                 "<!-- #cat Detail A B C -->\n#set Detail A\n"
                                 "<!-- #endheader -->\n<config>\n");
    for (unsigned block = 0; written < size; ++block) {
        const char *choice = "ABC" + block % 3;
        bool live = *choice == 'A';
        written += fprintf(fp, live ? "<!-- #%c -->\n" : "<!-- #%c\n", *choice);
        for (unsigned line = 0; line < 3 + block % 6; ++line)
            written += fprintf(fp, "  <param name=\"p%u_%u\" value=\"%u\"/>\n", block, line,
                               block * 7 + line);
        written += fprintf(fp, live ? "<!-- #end -->\n" : "#end -->\n");
    }
    fputs("</config>\n", fp);
    if (fclose(fp) != 0) throw std::runtime_error("cannot write " + path);
}

std::string BenchDirectory() {
    const char *base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/switch-bench-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

std::string bench_dir;
std::map<size_t, std::string> targets;

// The generated target for each size, made once per run.
const std::string &Target(size_t size) {
    std::string &path = targets[size];
    if (path.empty()) {
        path = bench_dir + "/game-" + std::to_string(size) + ".conf";
        Generate(path, size);
    }
    return path;
}

std::string TempFile() { return bench_dir + "/config.temp"; }

void RemoveFiles() {
    for (const auto &[size, path] : targets) unlink(path.c_str());
    unlink(TempFile().c_str());
    rmdir(bench_dir.c_str());
}

void Copy(const char *from, const char *to) {
    FILE *in = fopen(from, "r");
    FILE *out = fopen(to, "w");
    if (!in || !out) throw std::runtime_error("baseline cannot open its files");
    static char buffer[BUFFER];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;)
        if (fwrite(buffer, 1, n, out) != n) throw std::runtime_error("baseline write failed");
    fclose(in);
    if (fclose(out) != 0) throw std::runtime_error("baseline write failed");
}

void Baseline(const program_settings &settings) {
    Copy(settings.config_file.c_str(), settings.temp_file.c_str());
    Copy(settings.temp_file.c_str(), settings.config_file.c_str());
}

// Passes that comment out and bring back choice A in turn, so that the file stays alike.
void Pass(const game_setup &setup, int iteration) {
    static char name[] = "A", group[] = "Detail";
    or_fatal(setup.messages, switch_choice_blocks(setup, iteration % 2 ? 2 : 1, name, group));
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    FILE *fp = fopen("/proc/self/statm", "r");
    if (fp && fscanf(fp, "%ld %ld", &pages, &resident) != 2) resident = 0;
    if (fp) fclose(fp);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// How far one pass raises the resident memory above what the process held before it,
// measured in a child so that earlier passes and the benchmark itself do not count.
long PeakGrowthKiB(const game_setup &setup) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        long before = ResidentKiB();
        Pass(setup, 0);
        Pass(setup, 1);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        long growth = usage.ru_maxrss - before;
        ssize_t sent = write(fds[1], &growth, sizeof growth);
        _exit(sent == sizeof growth ? 0 : 1);
    }
    close(fds[1]);
    long growth = -1;
    if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return growth;
}

void BM_Pass(benchmark::State &state) {
    size_t size = state.range(0);
    game_setup setup;
    setup.settings.config_file = Target(size);
    setup.settings.temp_file = TempFile();

    std::vector<double> pass_times, baseline_times;
    for (auto _ : state) {
        baseline_times.push_back(Seconds([&] { Baseline(setup.settings); }));
        pass_times.push_back(Seconds([&] { Pass(setup, pass_times.size()); }));
        state.SetIterationTime(pass_times.back());
    }
    // Medians, so that a burst of load from other work on the machine does not decide.
    double pass_time = Median(pass_times), baseline_time = Median(baseline_times);
    state.counters["pass_MBps"] = size / 1e6 / pass_time;
    state.counters["baseline_MBps"] = size / 1e6 / baseline_time;
    state.counters["ratio"] = pass_time / baseline_time;
    state.counters["peak_growth_KiB"] = PeakGrowthKiB(setup);
}

// A pick (one rewrite with both passes, one replacement) against the two separate passes
// that a pick used to make. Each iteration picks B, then goes back to A with the two
// passes, so that both work on the same text.
void BM_Pick(benchmark::State &state) {
    size_t size = state.range(0);
    game_setup setup;
    setup.settings.config_file = Target(size);
    setup.settings.temp_file = TempFile();
    or_fatal(setup.messages, read_game_header(setup));

    static char a[] = "A", b[] = "B", group[] = "Detail";
    std::vector<double> pick_times, two_pass_times;
    for (auto _ : state) {
        pick_times.push_back(
            Seconds([&] { or_fatal(setup.messages, pick_choice(setup, group, b)); }));
        two_pass_times.push_back(Seconds([&] {
            or_fatal(setup.messages, disable_choice(setup, b, group));
            or_fatal(setup.messages, enable_choice(setup, a, group));
        }));
        state.SetIterationTime(pick_times.back());
    }
    double pick_time = Median(pick_times), two_pass_time = Median(two_pass_times);
    state.counters["pick_MBps"] = size / 1e6 / pick_time;
    state.counters["two_passes_MBps"] = size / 1e6 / two_pass_time;
    state.counters["ratio"] = pick_time / two_pass_time;
}

} // namespace

// Files of 64 KiB, 8 MiB and 128 MiB, each timed by hand in milliseconds.
static void FileSizes(benchmark::internal::Benchmark *b) {
    b->Arg(64 << 10)->Arg(8 << 20)->Arg(128 << 20);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

BENCHMARK(BM_Pick)->Apply(FileSizes);
BENCHMARK(BM_Pass)->Apply(FileSizes);

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "--generate") == 0) {
        Generate(argv[2], strtoull(argv[3], nullptr, 10));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    bench_dir = BenchDirectory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveFiles();
    return 0;
}

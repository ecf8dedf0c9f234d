// What the benchmarks that start the real program share: timing, the median of a run, two
// programs timed in turn, and an installation of the program in a throwaway directory.
#ifndef SETUP_BENCH_SUPPORT_H
#define SETUP_BENCH_SUPPORT_H

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

template <typename Work> double Seconds(Work work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times `program` and `baseline` in turn in every iteration, so that load from other work
// on the machine falls on both alike, and reports their medians as `<name>_ms` and the
// ratio of the program's to the baseline's; the iteration's time is the program's. Each is
// a function that gives its own time in seconds.
template <typename Program, typename Baseline>
void TimeInTurn(benchmark::State &state, const std::string &program_name, Program program,
                const std::string &baseline_name, Baseline baseline) {
    std::vector<double> program_times, baseline_times;
    for (auto _ : state) {
        program_times.push_back(program());
        baseline_times.push_back(baseline());
        state.SetIterationTime(program_times.back());
    }
    double program_time = Median(program_times), baseline_time = Median(baseline_times);
    state.counters[program_name + "_ms"] = program_time * 1e3;
    state.counters[baseline_name + "_ms"] = baseline_time * 1e3;
    state.counters["ratio"] = program_time / baseline_time;
}

inline void WriteText(const std::string &path, const std::string &text) {
    FILE *fp = fopen(path.c_str(), "w");
    if (!fp || fputs(text.c_str(), fp) < 0 || fclose(fp) != 0)
        throw std::runtime_error("cannot write " + path);
}

// Runs a program with `argv`, output thrown away; false unless it ends with status 0.
inline bool Run(const std::string &binary, const std::vector<std::string> &argv) {
    pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        std::vector<char *> args;
        for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execv(binary.c_str(), args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh directory under $TMPDIR (or /tmp) holding an installation directory and a working
// directory with `settings` as its "setup.config". The program finds its files through the
// Version.txt beside the name it is started by.
struct Installation {
    std::string dir, install, work;
};

inline Installation MakeInstallation(const char *name, const std::string &settings) {
    const char *base = getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
    if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    Installation made{dir, dir + "/install", dir + "/work"};
    mkdir(made.install.c_str(), 0755);
    mkdir(made.work.c_str(), 0755);
    WriteText(made.install + "/Version.txt", made.work + "\n");
    WriteText(made.work + "/setup.config", settings);
    return made;
}

#endif

// Times a pair of `setup --set` toggles on a well-formed game file, each pick with the XML
// parser's judgement of its new text, against `sed -i` making the same two edits with
// range scripts. Both run as processes, in turn in every iteration, so that the load of a
// shared machine falls on both alike.
//
//   pick_pair_bench [benchmark flags]   runs in $TMPDIR (or /tmp)
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench_support.h"

namespace {

const int GROUPS = 8, CHOICES = 4, ELEMENTS = 6;

std::string Choice(int group, int choice) {
    return "g" + std::to_string(group) + "c" + std::to_string(choice);
}

// The usual shape: a header in one comment, then blocks of every choice in turn, the
// first choice of each group live, until the file has about `size` bytes.
void Generate(const std::string &path, size_t size) {
    std::string text = "<?xml version=\"1.0\"?>\n<!--\n#groups";
    for (int g = 0; g < GROUPS; ++g) text += " G" + std::to_string(g);
    text += "\n";
    for (int g = 0; g < GROUPS; ++g) {
        text += "#cat G" + std::to_string(g);
        for (int c = 0; c < CHOICES; ++c) text += " " + Choice(g, c);
        text += "\n";
    }
    for (int g = 0; g < GROUPS; ++g)
        text += "#set G" + std::to_string(g) + " " + Choice(g, 0) + "\n";
    text += "#endheader\n-->\n<config>\n";
    for (int block = 0; text.size() < size; ++block) {
        int g = block % GROUPS, c = block / GROUPS % CHOICES;
        bool live = c == 0;
        text += (live ? "<!-- #" + Choice(g, c) + " -->\n" : "<!-- #" + Choice(g, c) + "\n");
        for (int e = 0; e < ELEMENTS; ++e)
            text += "  <param name=\"p" + std::to_string(block) + "_" + std::to_string(e) +
                    "\" value=\"" + std::to_string(block * 7 + e) + "\"/>\n";
        text += live ? "<!-- #end -->\n" : "#end -->\n";
    }
    text += "</config>\n";
    FILE *fp = fopen(path.c_str(), "w");
    if (!fp || fwrite(text.data(), 1, text.size(), fp) != text.size() || fclose(fp) != 0)
        throw std::runtime_error("cannot write " + path);
}

// The sed script that switches G0 from `from` to `to`, as a pick writes it.
std::string SedScript(const std::string &from, const std::string &to) {
    return "s/^#set G0 " + from + "$/#set G0 " + to + "/\n" + "/^<!-- #" + from +
           " -->$/,/^<!-- #end -->$/{\ns/^<!-- #" + from + " -->$/<!-- #" + from +
           "/\ns/^<!-- #end -->$/#end -->/\n}\n" + "/^<!-- #" + to + "$/,/^#end -->$/{\ns/^<!-- #" +
           to + "$/<!-- #" + to + " -->/\ns/^#end -->$/<!-- #end -->/\n}\n";
}

void BM_SetPairAgainstSed(benchmark::State &state) {
    const Installation installation = MakeInstallation(
        "pick-pair", "program_name Q\nconfig_file game.xml\ntemp_file game.xml.temp\ncolumns 3\n");
    const std::string &dir = installation.dir, &install = installation.install,
                      &work = installation.work;
    Generate(work + "/game.xml", state.range(0));
    Generate(dir + "/sed.xml", state.range(0));
    WriteText(dir + "/on.sed", SedScript(Choice(0, 0), Choice(0, 1)));
    WriteText(dir + "/off.sed", SedScript(Choice(0, 1), Choice(0, 0)));
    const std::string program = install + "/setup";

    TimeInTurn(
        state, "set_pair",
        [&] {
            return Seconds([&] {
                if (!Run(SETUP_BINARY, {program, "--set", "G0=" + Choice(0, 1)}) ||
                    !Run(SETUP_BINARY, {program, "--set", "G0=" + Choice(0, 0)}))
                    state.SkipWithError("setup --set failed");
            });
        },
        "sed_pair",
        [&] {
            return Seconds([&] {
                if (!Run("/bin/sed", {"sed", "-i", "-f", dir + "/on.sed", dir + "/sed.xml"}) ||
                    !Run("/bin/sed", {"sed", "-i", "-f", dir + "/off.sed", dir + "/sed.xml"}))
                    state.SkipWithError("sed -i failed");
            });
        });
    Run("/bin/rm", {"rm", "-rf", dir});
}

} // namespace

BENCHMARK(BM_SetPairAgainstSed)
    ->Arg(8 << 20)
    ->Arg(64 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

BENCHMARK_MAIN();

// Times `setup --check`, and a `setup --set`, against `xmllint --noout` reading the same
// file, on generated game files of three shapes: a large header, a large file of many
// choices, and a file that references one entity very often. Both run as processes, in
// turn in every iteration, so that the load of a shared machine falls on both alike;
// `ratio` is the median of the program over the median of xmllint. The sizes of each shape
// go up in steps, so that how the cost grows shows.
//
//   check_bench [benchmark flags]   runs in $TMPDIR (or /tmp); needs xmllint
#include <benchmark/benchmark.h>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_support.h"

namespace {

const char XMLLINT[] = "/usr/bin/xmllint";

// What a generated game file holds. Blocks go through the choices in turn, the first
// choice of each group live, until the file has `size` bytes (and every choice has a block).
struct shape {
    int groups;
    int choices;             // of each group
    int lines;               // in each block
    size_t size;             // at least, in bytes
    int references;          // to the entity `e`; none: blocks of elements, no entity declared
    int reference_slots = 0; // with references: slots per line, the rest plain text
    // Choices per "#cat" line: a header line is read in pieces of 1,023 bytes, so a group
    // of many choices is declared over many lines.
    int choices_per_line = 100;
};

std::string Choice(int group, int choice) {
    return "g" + std::to_string(group) + "c" + std::to_string(choice);
}

std::string Header(const shape &made) {
    std::string text = "<?xml version=\"1.0\"?>\n<!--\n";
    for (int g = 0; g < made.groups; ++g) {
        std::string group = "G" + std::to_string(g);
        text += "#groups " + group + "\n";
        for (int c = 0; c < made.choices; ++c) {
            if (c % made.choices_per_line == 0) text += (c ? "\n#cat " : "#cat ") + group;
            text += " " + Choice(g, c);
        }
        text += "\n#set " + group + " " + Choice(g, 0) + "\n";
    }
    text += "#endheader\n-->\n";
    if (made.references > 0) {
        // An entity of 50 elements: the parser reads its text once, at the first reference.
        text += "<!DOCTYPE config [\n<!ENTITY e \"";
        for (int e = 0; e < 50; ++e) text += "<v n='" + std::to_string(e) + "'/>";
        text += "\">\n]>\n";
    }
    return text + "<config>\n";
}

// A line of references (as many as are left to place), the rest of its slots plain text.
std::string ReferenceLine(const shape &made, int &placed) {
    std::string line = "  ";
    for (int slot = 0; slot < made.reference_slots; ++slot) {
        bool reference = placed < made.references;
        line += reference ? "&e;" : "txt";
        placed += reference;
    }
    return line + "\n";
}

std::string Generate(const shape &made) {
    std::string text = Header(made);
    const int all = made.groups * made.choices;
    int placed = 0;
    for (int block = 0; block < all || text.size() < made.size; ++block) {
        int g = block % made.groups, c = block / made.groups % made.choices;
        bool live = c == 0;
        text += live ? "<!-- #" + Choice(g, c) + " -->\n" : "<!-- #" + Choice(g, c) + "\n";
        for (int e = 0; e < made.lines; ++e)
            text += made.references > 0
                        ? ReferenceLine(made, placed)
                        : "  <param name=\"p" + std::to_string(block) + "_" + std::to_string(e) +
                              "\" value=\"" + std::to_string(block * 7 + e) + "\"/>\n";
        text += live ? "<!-- #end -->\n" : "#end -->\n";
    }
    if (placed < made.references) throw std::runtime_error("the references do not fit");
    return text + "</config>\n";
}

// Times `setup ARGS...` (its args made anew for each iteration from the iteration's
// number) against `xmllint --noout` on the same file.
template <typename Args>
void AgainstXmllint(benchmark::State &state, const shape &made, Args args_of) {
    if (access(XMLLINT, X_OK) != 0) {
        state.SkipWithError("xmllint is not installed (Debian: libxml2-utils)");
        return;
    }
    const Installation installation = MakeInstallation(
        "check", "program_name Q\nconfig_file game.xml\ntemp_file game.xml.temp\ncolumns 3\n");
    const std::string game = installation.work + "/game.xml";
    const std::string text = Generate(made);
    WriteText(game, text);
    const std::string program = installation.install + "/setup";

    size_t iteration = 0;
    TimeInTurn(
        state, "setup",
        [&] {
            std::vector<std::string> argv{program};
            for (const std::string &arg : args_of(iteration++)) argv.push_back(arg);
            return Seconds([&] {
                if (!Run(SETUP_BINARY, argv))
                    state.SkipWithError("setup did not end with status 0");
            });
        },
        "xmllint",
        [&] {
            return Seconds([&] {
                if (!Run(XMLLINT, {"xmllint", "--noout", game}))
                    state.SkipWithError("xmllint did not read the file");
            });
        });
    state.counters["file_KiB"] = text.size() / 1024.0;
    Run("/bin/rm", {"rm", "-rf", installation.dir});
}

void Check(benchmark::State &state, shape made) {
    AgainstXmllint(state, made, [](size_t) { return std::vector<std::string>{"--check"}; });
}

// Picks the second choice of the group `group` and back, in turn.
void PickIn(benchmark::State &state, shape made, int group) {
    AgainstXmllint(state, made, [group](size_t turn) {
        return std::vector<std::string>{"--set", "G" + std::to_string(group) + "=" +
                                                     Choice(group, turn % 2 ? 0 : 1)};
    });
}

void Pick(benchmark::State &state, shape made) { PickIn(state, made, 1); }

// The one group of a file that has a single group.
void PickOnly(benchmark::State &state, shape made) { PickIn(state, made, 0); }

void Register(const std::string &name, void (*run)(benchmark::State &, shape), shape made) {
    benchmark::RegisterBenchmark(name.c_str(), run, made)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
}

} // namespace

int main(int argc, char **argv) {
    // A header of 2,000 groups is about 350 kB.
    for (int groups : {500, 1000, 2000, 4000, 8000})
        Register("Check/header_groups:" + std::to_string(groups), Check, {groups, 2, 1, 0, 0});
    // 200 choices, their blocks spread through the file.
    for (int mib : {1, 2, 4, 8})
        Register("Check/200_choices_MiB:" + std::to_string(mib), Check,
                 {50, 4, 6, static_cast<size_t>(mib) << 20, 0});
    // 1 MB whatever the number of references, in live and commented blocks.
    for (int references : {0, 62500, 250000}) {
        shape made{8, 4, 6, 1000000, references, 25};
        Register("Check/references:" + std::to_string(references), Check, made);
        Register("Pick/references:" + std::to_string(references), Pick, made);
    }
    // Costs that grow with the number of groups or choices, not with its square: large
    // headers, and one group of many choices, each choice a block of one element.
    for (int groups : {32000, 50000}) {
        shape made{groups, 2, 1, 0, 0};
        Register("Check/large_header_groups:" + std::to_string(groups), Check, made);
        Register("Pick/large_header_groups:" + std::to_string(groups), Pick, made);
    }
    for (int choices : {10000, 40000, 100000}) {
        shape made{1, choices, 1, 0, 0};
        Register("Check/one_group_choices:" + std::to_string(choices), Check, made);
        Register("Pick/one_group_choices:" + std::to_string(choices), PickOnly, made);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

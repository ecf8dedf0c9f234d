// How the cost grows with the number of choices in the header: reading the header, the
// lookups that building the choice panel makes, building the panel itself, one pick, and a
// change of every group at once. Each result
// also shows the time per choice, which should stay flat from 100 to 10,000 choices.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "display_gtk.h"
#include "game_setup.h"
#include "header_reader.h"
#include "large_game_file.h"
#include "pick.h"
#include "report.h"
#include "settings.h"
#include "switch_passes.h"
#include "switcher.h"

namespace {

// Writes the game file of `choices` choices into a fresh directory, changes into it and
// points its settings at it; removes it all again when done.
class GameDir {
  public:
    explicit GameDir(int choices) {
        char templ[] = "/tmp/setup-bench-XXXXXX";
        if (!mkdtemp(templ) || chdir(templ) != 0) abort();
        dir_ = templ;
        FILE *fp = fopen("game.conf", "w");
        std::string text = large_game_file(choices);
        if (!fp || fwrite(text.data(), 1, text.size(), fp) != text.size() || fclose(fp) != 0)
            abort();
        setup.settings.config_file = "game.conf";
        setup.settings.temp_file = "game.temp";
    }
    ~GameDir() {
        unlink("game.conf");
        unlink("game.temp");
        if (chdir("/") != 0 || rmdir(dir_.c_str()) != 0) abort();
    }

    game_setup setup;

  private:
    std::string dir_;
};

void per_choice(benchmark::State &state) {
    state.counters["per_choice"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void HeaderRead(benchmark::State &state) {
    GameDir game(static_cast<int>(state.range(0)));
    game_setup &setup = game.setup;
    for (auto _ : state) {
        or_fatal(setup.messages, read_game_header(setup));
        state.PauseTiming();
        setup.choices = catalogue();
        state.ResumeTiming();
    }
    per_choice(state);
}

// What the panel asks of the catalogue: each choice's label, and each group's current
// choice record. The window itself is not built here.
void PanelLookups(benchmark::State &state) {
    GameDir game(static_cast<int>(state.range(0)));
    game_setup &setup = game.setup;
    or_fatal(setup.messages, read_game_header(setup));
    for (auto _ : state) {
        for (const choice_record &choice : setup.choices.choices)
            benchmark::DoNotOptimize(setup.choices.info_of(choice.name));
        for (const group &record : setup.choices.groups)
            benchmark::DoNotOptimize(setup.choices.find_choice(record.setting.value_or("")));
    }
    per_choice(state);
}

// The window's panel as it is built before the first frame: the rows that the screen
// shows, each group's label and its drop-down showing its current choice (the items and
// the other rows come later). Each round builds into a new window, which stays open: the
// round count is kept small. Needs a display (run under xvfb-run); without one it is
// skipped.
void PanelBuild(benchmark::State &state) {
    static const bool has_display = gtk_init_check(nullptr, nullptr);
    if (!has_display) return state.SkipWithError("needs a display; run under xvfb-run");
    GameDir game(static_cast<int>(state.range(0)));
    game_setup &setup = game.setup;
    setup.settings.program_name = "Bench";
    setup.settings.columns = 10;
    or_fatal(setup.messages, read_game_header(setup));
    for (auto _ : state) {
        state.PauseTiming();
        // Kept, as its window is, which stays open.
        main_window &shown = *new main_window(setup);
        open_main_window(shown, nullptr, nullptr);
        state.ResumeTiming();
        fill_panel(shown);
        // The drop-downs point into the catalogue, which the next size replaces.
        state.PauseTiming();
        clear_panel(shown);
        state.ResumeTiming();
    }
    per_choice(state);
}

// One pick in the last group, as the menu handler makes it: find the records, store the
// new setting, and make the two passes over the file. Picks alternate between two choices.
void Pick(benchmark::State &state) {
    const int choices = static_cast<int>(state.range(0));
    GameDir game(choices);
    game_setup &setup = game.setup;
    or_fatal(setup.messages, read_game_header(setup));
    const int last_group = (choices - 1) / 10;
    std::string in_group = group_name(last_group);
    std::string picks[] = {choice_name(last_group * 10 + 1), choice_name(last_group * 10)};
    int turn = 0;
    for (auto _ : state) {
        const choice_record *picked = setup.choices.find_choice(picks[turn]);
        group *record = setup.choices.find_group(in_group);
        const choice_record *current = setup.choices.find_choice(record->setting.value_or(""));
        std::string old = current->name, on = picked->name, name = record->name;
        record->setting = picked->name;
        or_fatal(setup.messages, disable_choice(setup, old.data(), name.data()));
        or_fatal(setup.messages, enable_choice(setup, on.data(), name.data()));
        turn = 1 - turn;
    }
    per_choice(state);
}

// A profile that names every group, as --import and --reset apply it: one change that
// switches every group, in turn to its second choice and back to its first.
void EveryGroup(benchmark::State &state) {
    const int choices = static_cast<int>(state.range(0));
    GameDir game(choices);
    game_setup &setup = game.setup;
    or_fatal(setup.messages, read_game_header(setup));
    std::vector<pick_request> profiles[2];
    for (int group = 0; group * 10 < choices; ++group)
        for (int turn = 0; turn < 2; ++turn)
            profiles[turn].push_back({group_name(group), choice_name(group * 10 + 1 - turn)});
    int turn = 0;
    for (auto _ : state) {
        or_fatal(setup.messages, pick_choices(setup, profiles[turn]));
        turn = 1 - turn;
    }
    per_choice(state);
}

BENCHMARK(HeaderRead)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(PanelLookups)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(PanelBuild)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Pick)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryGroup)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Times the configurator's window from the start of its process to its first frame (the
// first drawing into a window of its own, as the X server reports it), against a bare
// GTK 3 program that shows the same widgets (bare_window), and the window of a header of
// 1,000 groups against the same window of 10, in turn in every iteration, so that the load
// of a shared machine falls on both alike. Needs a display:
//
//   xvfb-run -a window_start_bench [benchmark flags]   runs in $TMPDIR (or /tmp)
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_support.h"

namespace {

const int GROUPS = 8, CHOICES = 4, COLUMNS = 3;

// A game file as games ship them: the header, and one small block per choice. Each group
// is declared on a line of its own: the header is read in lines of at most 1,023 bytes.
std::string GameFile(int groups, int choices) {
    std::string text = "<?xml version=\"1.0\"?>\n<!--\n";
    for (int g = 0; g < groups; ++g) text += "#groups G" + std::to_string(g) + "\n";
    for (int g = 0; g < groups; ++g) {
        text += "#cat G" + std::to_string(g);
        for (int c = 0; c < choices; ++c)
            text += " g" + std::to_string(g) + "c" + std::to_string(c);
        text += "\n";
    }
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < choices; ++c)
            text += "#desc g" + std::to_string(g) + "c" + std::to_string(c) + " G" +
                    std::to_string(g) + " choice " + std::to_string(c) + "\n";
    for (int g = 0; g < groups; ++g)
        text += "#set G" + std::to_string(g) + " g" + std::to_string(g) + "c0\n";
    text += "#endheader\n-->\n<config>\n";
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < choices; ++c) {
            std::string name = "g" + std::to_string(g) + "c" + std::to_string(c);
            text += c == 0 ? "<!-- #" + name + " -->\n" : "<!-- #" + name + "\n";
            text += "  <param name=\"" + name + "\" value=\"1\"/>\n";
            text += c == 0 ? "<!-- #end -->\n" : "#end -->\n";
        }
    return text + "</config>\n";
}

// An installation of the program whose game file has `groups` groups of `choices`.
Installation InstalledWith(const char *name, int groups, int choices, int columns) {
    Installation installation = MakeInstallation(name, "program_name Q\nconfig_file game.xml\n"
                                                       "temp_file game.xml.temp\ncolumns " +
                                                           std::to_string(columns) + "\n");
    WriteText(installation.work + "/game.xml", GameFile(groups, choices));
    if (symlink(SETUP_BINARY, (installation.install + "/setup").c_str()) != 0)
        throw std::runtime_error("cannot link the program into " + installation.install);
    return installation;
}

void Remove(const Installation &installation) {
    std::string remove = "rm -rf '" + installation.dir + "'";
    if (system(remove.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", installation.dir.c_str());
}

// Windows come and go between the requests about them; no such error ends the benchmark.
int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

struct Screen {
    Display *display = XOpenDisplay(nullptr);
    int damage_event = 0, damage_error = 0;
    Screen() {
        if (!display) return;
        XSetErrorHandler(IgnoreErrors);
        if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
            XCloseDisplay(display);
            display = nullptr;
            return;
        }
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, True);
    }
    ~Screen() {
        if (display) XCloseDisplay(display);
    }
};

// Waits for the next event, at most `seconds`; false when none came.
bool NextEvent(Display *display, XEvent &event, int seconds) {
    while (!XPending(display)) {
        pollfd watch{ConnectionNumber(display), POLLIN, 0};
        if (poll(&watch, 1, seconds * 1000) <= 0) return false;
    }
    XNextEvent(display, &event);
    return true;
}

// Starts `argv` in `cwd` and returns the seconds until a window of its draws for the first
// time; the program is then ended. Negative when it drew nothing within ten seconds.
double FirstFrame(Screen &screen, const std::vector<std::string> &argv, const std::string &cwd) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char *> args;
        for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    std::vector<Damage> damages;
    double seconds = -1;
    for (XEvent event; seconds < 0 && NextEvent(screen.display, event, 10);) {
        if (event.type == CreateNotify)
            damages.push_back(
                XDamageCreate(screen.display, event.xcreatewindow.window, XDamageReportNonEmpty));
        else if (event.type == screen.damage_event + XDamageNotify)
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    for (Damage damage : damages) XDamageDestroy(screen.display, damage);
    XSync(screen.display, True);
    return seconds;
}

// Times `first` and `second` to their first frame in turn in every iteration, and gives
// their medians and the ratio of the first's to the second's; the iteration's time is the
// first's.
void FirstFramesInTurn(benchmark::State &state, const char *first, const char *second,
                       const std::vector<std::string> &first_argv,
                       const std::vector<std::string> &second_argv, const std::string &cwd) {
    Screen screen;
    if (!screen.display) {
        state.SkipWithError("no display with the damage extension: run under xvfb-run -a");
        return;
    }
    // A window that never draws ends the benchmark; its time counts for nothing.
    auto timed = [&](const std::vector<std::string> &argv) {
        double seconds = FirstFrame(screen, argv, cwd);
        if (seconds < 0) state.SkipWithError("a window drew nothing within ten seconds");
        return seconds;
    };
    TimeInTurn(
        state, first, [&] { return timed(first_argv); }, second,
        [&] { return timed(second_argv); });
}

void BM_WindowStartAgainstBare(benchmark::State &state) {
    const Installation installation = InstalledWith("window-start", GROUPS, CHOICES, COLUMNS);
    FirstFramesInTurn(
        state, "window", "bare", {installation.install + "/setup"},
        {BARE_WINDOW, std::to_string(GROUPS), std::to_string(CHOICES), std::to_string(COLUMNS)},
        installation.install);
    Remove(installation);
}

// A header of 1,000 groups of 10 choices against one of 10 such groups, ten to a row: the
// panel of the large one fills the screen and scrolls.
void BM_ThousandGroupsAgainstTen(benchmark::State &state) {
    const Installation large = InstalledWith("window-1000", 1000, 10, 10),
                       small = InstalledWith("window-10", 10, 10, 10);
    FirstFramesInTurn(state, "groups_1000", "groups_10", {large.install + "/setup"},
                      {small.install + "/setup"}, large.install);
    Remove(large);
    Remove(small);
}

} // namespace

BENCHMARK(BM_WindowStartAgainstBare)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ThousandGroupsAgainstTen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

BENCHMARK_MAIN();

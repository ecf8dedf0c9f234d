// Times the configurator's window from the start of its process to its first frame (the
// first drawing into a window of its own, as the X server reports it), against a bare
// GTK 3 program that shows the same widgets (bare_window), in turn in every iteration, so
// that the load of a shared machine falls on both alike. Needs a display:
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

// A game file as games ship them: the header, and one small block per choice.
std::string GameFile() {
    std::string text = "<?xml version=\"1.0\"?>\n<!--\n#groups";
    for (int g = 0; g < GROUPS; ++g) text += " G" + std::to_string(g);
    text += "\n";
    for (int g = 0; g < GROUPS; ++g) {
        text += "#cat G" + std::to_string(g);
        for (int c = 0; c < CHOICES; ++c)
            text += " g" + std::to_string(g) + "c" + std::to_string(c);
        text += "\n";
    }
    for (int g = 0; g < GROUPS; ++g)
        for (int c = 0; c < CHOICES; ++c)
            text += "#desc g" + std::to_string(g) + "c" + std::to_string(c) + " G" +
                    std::to_string(g) + " choice " + std::to_string(c) + "\n";
    for (int g = 0; g < GROUPS; ++g)
        text += "#set G" + std::to_string(g) + " g" + std::to_string(g) + "c0\n";
    text += "#endheader\n-->\n<config>\n";
    for (int g = 0; g < GROUPS; ++g)
        for (int c = 0; c < CHOICES; ++c) {
            std::string name = "g" + std::to_string(g) + "c" + std::to_string(c);
            text += c == 0 ? "<!-- #" + name + " -->\n" : "<!-- #" + name + "\n";
            text += "  <param name=\"" + name + "\" value=\"1\"/>\n";
            text += c == 0 ? "<!-- #end -->\n" : "#end -->\n";
        }
    return text + "</config>\n";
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

void BM_WindowStartAgainstBare(benchmark::State &state) {
    Screen screen;
    if (!screen.display) {
        state.SkipWithError("no display with the damage extension: run under xvfb-run -a");
        return;
    }
    const Installation installation =
        MakeInstallation("window-start", "program_name Q\nconfig_file game.xml\n"
                                         "temp_file game.xml.temp\ncolumns " +
                                             std::to_string(COLUMNS) + "\n");
    const std::string &dir = installation.dir, &install = installation.install,
                      &work = installation.work;
    WriteText(work + "/game.xml", GameFile());
    if (symlink(SETUP_BINARY, (install + "/setup").c_str()) != 0)
        throw std::runtime_error("cannot link the program into " + install);
    const std::vector<std::string> window = {install + "/setup"},
                                   bare = {BARE_WINDOW, std::to_string(GROUPS),
                                           std::to_string(CHOICES), std::to_string(COLUMNS)};
    std::vector<double> window_times, bare_times;
    for (auto _ : state) {
        window_times.push_back(FirstFrame(screen, window, install));
        bare_times.push_back(FirstFrame(screen, bare, install));
        if (window_times.back() < 0 || bare_times.back() < 0) {
            state.SkipWithError("a window drew nothing within ten seconds");
            break;
        }
        state.SetIterationTime(window_times.back());
    }
    double window_time = Median(window_times), bare_time = Median(bare_times);
    state.counters["window_ms"] = window_time * 1e3;
    state.counters["bare_ms"] = bare_time * 1e3;
    state.counters["ratio"] = window_time / bare_time;
    std::string remove = "rm -rf '" + dir + "'";
    if (system(remove.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
}

} // namespace

BENCHMARK(BM_WindowStartAgainstBare)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

BENCHMARK_MAIN();

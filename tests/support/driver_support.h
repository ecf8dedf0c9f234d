// Runs the switch driver as a child process (under limits, as another user, or to be
// killed), and a fixture with a working directory, a game file and a temporary file that
// every user may reach.
#ifndef SETUP_DRIVER_SUPPORT_H
#define SETUP_DRIVER_SUPPORT_H

#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "run_program.h"
#include "test_support.h"

// A user without privileges to run the driver as: file modes mean nothing to root.
struct RunAs {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

const uid_t NOBODY = 65534;
const RunAs NOBODY_USER{NOBODY, NOBODY, {}};

struct Limits {
    rlim_t file_size = RLIM_INFINITY;
    unsigned seconds = 60; // then the driver is ended: a hang fails the test
    std::optional<RunAs> user;
    mode_t umask = 022;
};

// Starts the driver; its standard error is read from `*stderr_read` by FinishDriver.
pid_t StartDriver(const std::string &driver, const std::vector<std::string> &args,
                  const Limits &limits, int *stderr_read);
ProgramResult FinishDriver(pid_t pid, int stderr_read);

struct stat StatOf(const std::string &path);
mode_t ModeOf(const std::string &path);

// A game file of two groups, G (choices A, B) and H (X, Y), with `g` and `h` current, and
// `body_lines` lines in each block; every block in the form that the switcher writes.
std::string GameText(const std::string &g, const std::string &h, size_t body_lines = 1);

class SwitcherFaultTest : public ::testing::Test {
  protected:
    static constexpr const char *BEFORE = "#set G A\n<!-- #A -->\na\n<!-- #end -->\n";
    static constexpr const char *AFTER = "#set G none\n<!-- #A\na\n#end -->\n";

    void SetUp() override;
    void TearDown() override;
    void Directory(const std::string &path, mode_t mode);
    // Hands a file or directory to `user` (the user that RunAsUser runs as) when root.
    void GiveToRunner(const std::string &path);
    std::vector<std::string> Args(const char *action, const char *name = "A",
                                  const char *group = "G");
    ProgramResult Run(const char *action = "disable", Limits limits = {});
    // As `user` when run as root, else as oneself.
    ProgramResult RunAsUser(const char *action = "disable", const char *name = "A",
                            const char *group = "G");
    // Starts the driver with `args` again and again, ends it at spread-out moments with
    // each of `signals` in turn, and checks after each that the game file holds `one` or
    // `other` whole. A kill can fall between naming a new file and renaming it: at most
    // that one is left beside it; a signal that can be held off leaves nothing.
    void KillRounds(const std::vector<std::string> &args, const std::string &one,
                    const std::string &other, const std::vector<int> &signals = {SIGKILL},
                    int rounds = 20);

    TempDir root;
    std::string driver = root / "switch_driver";
    std::string work = root / "work";
    std::string other = root / "other";
    std::string target = work + "/game.conf";
    std::string temp = other + "/config.temp";
    std::string config_file = target;
    std::string temp_file = temp;
    std::string install = root.path();
    RunAs user = NOBODY_USER;
};

#endif

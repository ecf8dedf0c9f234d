/*
 * Runs the switch driver as a child process and gives the switcher fault tests their files.
 * StartDriver forks, and ExecDriver sets up the child: limits, then the user, then exec.
 * FinishDriver drains the child's standard error and then reaps it, so each StartDriver is paired
 * with one FinishDriver, which also closes the read end. SwitcherFaultTest's SetUp lays out the
 * directories and a runnable copy of the driver; Run and RunAsUser start and finish in one step;
 * KillRounds ends the driver again and again and checks the game file each time.
 */
#include "driver_support.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs in the forked child: limits, the user, then the driver.
[[noreturn]] static void ExecDriver(const std::string &driver, std::vector<std::string> args,
                                    const Limits &limits, int stderr_fd) {
    // Only standard error is collected: input and output go to /dev/null, so the driver cannot
    // read the tester's terminal or fill a pipe that nobody reads.
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(stderr_fd, 2);
    // A regression must fail its writes, not fill the disk or hang the suite.
    rlimit size{limits.file_size, limits.file_size};
    setrlimit(RLIMIT_FSIZE, &size);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing the
    // driver.
    signal(SIGXFSZ, SIG_IGN);
    // A suite started in the background has these ignored, and an ignored signal stays
    // ignored across exec: the tests that send them need their default action.
    for (int ending : {SIGTERM, SIGINT, SIGHUP}) signal(ending, SIG_DFL);
    umask(limits.umask);
    // The alarm outlives exec, and SIGALRM's default action ends a driver that hangs.
    alarm(limits.seconds);
    if (limits.user) {
        const RunAs &user = *limits.user;
        // Groups and gid must be dropped before the uid, because after that the process may no
        // longer change them. Exit 126 tells a failed switch apart from 127, a failed exec.
        if (setgroups(user.groups.size(), user.groups.data()) != 0 ||
            setresgid(user.gid, user.gid, user.gid) != 0 ||
            setresuid(user.uid, user.uid, user.uid) != 0)
            _exit(126);
    }
    std::vector<char *> argv{const_cast<char *>(driver.c_str())};
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(driver.c_str(), argv.data());
    _exit(127);
}

pid_t StartDriver(const std::string &driver, const std::vector<std::string> &args,
                  const Limits &limits, int *stderr_read) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ExecDriver(driver, args, limits, fds[1]);
    }
    // The parent must close its write end, or the read loop in FinishDriver would never see end of
    // file after the child exits.
    close(fds[1]);
    *stderr_read = fds[0];
    return pid;
}

ProgramResult FinishDriver(pid_t pid, int stderr_read) {
    ProgramResult result{-1, ""};
    char buffer[4096];
    // The pipe is read to end of file before waitpid, so the child never blocks on a full pipe
    // while the parent waits for it.
    for (ssize_t n; (n = read(stderr_read, buffer, sizeof buffer)) > 0;)
        result.stderr_text.append(buffer, n);
    close(stderr_read);
    int status = 0;
    waitpid(pid, &status, 0);
    // For example, a driver killed by SIGKILL (9) reports 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

struct stat StatOf(const std::string &path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

mode_t ModeOf(const std::string &path) { return StatOf(path).st_mode; }

// Example: g "B" and h "X" make B's and X's blocks live, "<!-- #B -->" through "<!-- #end -->".
// A's and Y's blocks are commented out, "<!-- #A" through "#end -->".
std::string GameText(const std::string &g, const std::string &h, size_t body_lines) {
    auto block = [&](const std::string &choice, bool live) {
        std::string text = live ? "<!-- #" + choice + " -->\n" : "<!-- #" + choice + "\n";
        for (size_t i = 0; i < body_lines; ++i)
            text += "  <value choice=\"" + choice + "\" index=\"" + std::to_string(i) + "\"/>\n";
        return text + (live ? "<!-- #end -->\n" : "#end -->\n");
    };
    return "<!-- #groups G H -->\n<!-- #cat G A B -->\n<!-- #cat H X Y -->\n#set G " + g +
           "\n#set H " + h + "\n<!-- #endheader -->\n" + block("A", g == "A") +
           block("B", g == "B") + block("X", h == "X") + block("Y", h == "Y");
}

void SwitcherFaultTest::SetUp() {
    // The root must be traversable for the unprivileged user to reach work and other.
    chmod(root.path().c_str(), 0755);
    Directory(work, 0755);
    Directory(other, 0755);
    write_file(target, BEFORE);
    // A copy of the driver that every user may run, wherever the build tree lies.
    write_file(driver, read_file(SWITCH_DRIVER));
    chmod(driver.c_str(), 0755);
}

void SwitcherFaultTest::TearDown() { chmod(work.c_str(), 0755); }

void SwitcherFaultTest::Directory(const std::string &path, mode_t mode) {
    mkdir(path.c_str(), mode);
    // mkdir's mode is narrowed by the umask and is not applied to a directory that already exists,
    // so chmod sets the mode in both cases.
    chmod(path.c_str(), mode);
}

void SwitcherFaultTest::GiveToRunner(const std::string &path) {
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0) << path;
    }
}

std::vector<std::string> SwitcherFaultTest::Args(const char *action, const char *name,
                                                 const char *group) {
    return {work, install, config_file, temp_file, "0", action, name, group};
}

ProgramResult SwitcherFaultTest::Run(const char *action, Limits limits) {
    int stderr_read = -1;
    pid_t pid = StartDriver(driver, Args(action), limits, &stderr_read);
    return FinishDriver(pid, stderr_read);
}

ProgramResult SwitcherFaultTest::RunAsUser(const char *action, const char *name,
                                           const char *group) {
    Limits limits;
    if (geteuid() == 0) limits.user = user;
    int stderr_read = -1;
    pid_t pid = StartDriver(driver, Args(action, name, group), limits, &stderr_read);
    return FinishDriver(pid, stderr_read);
}

void SwitcherFaultTest::KillRounds(const std::vector<std::string> &args, const std::string &one,
                                   const std::string &other, const std::vector<int> &signals,
                                   int rounds) {
    for (int round = 0; round < rounds; ++round) {
        int signal = signals[round % signals.size()];
        int stderr_read = -1;
        pid_t pid = StartDriver(driver, args, {}, &stderr_read);
        // The wait grows from 5 ms by up to 180 ms over the rounds. With 20 rounds, round 10 waits
        // 5000 + 10 * 180000 / 20 = 95000 µs.
        usleep(5000 + round * 180000 / rounds);
        kill(pid, signal);
        ProgramResult result = FinishDriver(pid, stderr_read);
        // The driver must have died of the signal, not finished before it arrived.
        ASSERT_EQ(result.status, 128 + signal) << result.stderr_text;
        std::string text = read_file(target);
        ASSERT_TRUE(text == one || text == other) << "round " << round << ", signal " << signal
                                                  << ": game file of " << text.size() << " bytes";
        // After SIGKILL, one new file may be left beside the game file. Other signals must leave
        // the game file alone.
        ASSERT_LE(DirectoryEntries(work).size(), signal == SIGKILL ? 2u : 1u)
            << "round " << round << ", signal " << signal;
    }
}

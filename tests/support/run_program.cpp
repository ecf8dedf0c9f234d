#include "run_program.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The user "nobody" of Debian and most other systems.
static const uid_t NOBODY = 65534;

static bool become_nobody() {
    return setgroups(0, nullptr) == 0 && setresgid(NOBODY, NOBODY, NOBODY) == 0 &&
           setresuid(NOBODY, NOBODY, NOBODY) == 0;
}

static void start_child(const std::string &binary, const std::string &cwd,
                        std::vector<std::string> argv_strings, int stdout_fd, int stderr_fd,
                        bool unprivileged, const std::string &stdin_path) {
    int in_fd = open(stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY);
    if (in_fd < 0) _exit(126);
    dup2(in_fd, 0);
    dup2(stdout_fd, 1);
    dup2(stderr_fd, 2);
    if (unprivileged && geteuid() == 0 && !become_nobody()) _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // A program that hangs is ended, so that it fails its test rather than stop the suite.
    alarm(60);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // English whatever the tester's language, so that the system's error texts in the
    // program's messages compare with those the tests compute.
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    std::vector<char *> argv;
    for (std::string &arg : argv_strings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
}

static std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

ProgramResult run_program(const std::string &binary, const std::string &argv0,
                          const std::string &cwd, const std::vector<std::string> &args,
                          bool unprivileged, const std::string &stdout_path,
                          const std::string &stdin_path) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // Standard output goes to a file, so that neither stream can block the child while the
    // other is being read.
    FILE *out = stdout_path.empty() ? tmpfile() : fopen(stdout_path.c_str(), "w");
    if (!out) throw std::runtime_error("cannot open a file for standard output");
    std::vector<std::string> argv_strings{argv0};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0)
        start_child(binary, cwd, argv_strings, fileno(out), fds[1], unprivileged, stdin_path);
    close(fds[1]);

    ProgramResult result{-1, read_all(fds[0])};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdout_path.empty()) {
        lseek(fileno(out), 0, SEEK_SET);
        result.stdout_text = read_all(fileno(out));
    }
    fclose(out);
    return result;
}

void InstalledProgramTest::Install(const std::string &binary, const std::string &settings) {
    chmod(root.path().c_str(), 0755);
    mkdir(install.c_str(), 0755);
    mkdir(work.c_str(), 0755);
    write_file(program, read_file(binary));
    chmod(program.c_str(), 0755);
    write_file(install + "/Version.txt", work + "\n");
    write_file(work + "/setup.config", settings);
}

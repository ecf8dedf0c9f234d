// Starts the real executable the way a user's shell would, and collects what it reports.
#ifndef SETUP_RUN_PROGRAM_H
#define SETUP_RUN_PROGRAM_H

#include <string>
#include <vector>

struct ProgramResult {
    int status; // exit status, or 128 + signal number
    std::string stderr_text;
    std::string stdout_text = {};
};

// Runs `binary` from directory `cwd` with `argv0` as its first argument, followed by
// `args`, with no display and standard input on /dev/null, or on the file `stdin_path`
// when one is given. When `unprivileged` and run by root, the program runs as the user
// "nobody", so that file modes hold for it. Standard output is collected, or goes to the
// file `stdout_path` when one is given.
ProgramResult run_program(const std::string &binary, const std::string &argv0,
                          const std::string &cwd, const std::vector<std::string> &args = {},
                          bool unprivileged = false, const std::string &stdout_path = "",
                          const std::string &stdin_path = "");

#endif

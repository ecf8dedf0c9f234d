// Starts the real executable the way a user's shell would, and collects what it reports.
#ifndef SETUP_RUN_PROGRAM_H
#define SETUP_RUN_PROGRAM_H

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "test_support.h"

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

// An installation of the program of its own: an installation directory holding a copy of
// the program and a "Version.txt" that points at a working directory beside it. A copy,
// not a link: the build tree may lie where only its owner may go, and some cases run the
// program as another user.
class InstalledProgramTest : public ::testing::Test {
  protected:
    // Copies `binary` in, with `settings` as the working directory's "setup.config".
    void Install(const std::string &binary, const std::string &settings);

    // Runs the installed program with `args`, from the root of the installation.
    ProgramResult Run(const std::vector<std::string> &args) {
        return run_program(program, program, root.path(), args);
    }

    TempDir root;
    std::string install = root / "install";
    std::string program = install + "/setup";
    std::string work = root / "work";
    std::string game = work + "/quorvane.xml";
};

#endif

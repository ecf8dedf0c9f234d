// Entry point: settles the installation directory and the per-user working directory,
// then hands over to start_program.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "descriptors.h"
#include "game_setup.h"
#include "start.h"
#include "translations.h"

// The program's path up to its last slash or backslash, the separator included; the
// empty string for a bare name.
static std::string directory_of(const char *path) {
    size_t length = strlen(path);
    while (length > 0 && path[length - 1] != '/' && path[length - 1] != '\\') --length;
    return std::string(path, length);
}

// The first word of "Version.txt" (or "../Version.txt"); empty when there is none.
static std::string read_version_word() {
    FilePtr fp(fopen("Version.txt", "r"));
    if (!fp) fp.reset(fopen("../Version.txt", "r"));
    std::string word;
    if (!fp) return word;
    for (int c; (c = getc(fp.get())) != EOF && !isspace(c);) word += static_cast<char>(c);
    return word;
}

// A failed change leaves the current directory where it was, and the program goes on
// from there: the files it then cannot find are reported by the readers.
static void try_chdir(const char *path) {
    int ignored = chdir(path);
    (void)ignored;
}

int main(int argc, char **argv) {
    use_translations();
    // The arguments themselves stay whole, as ps and pgrep show them; the rest of the
    // program gets a vector of its own whose first argument is the directory part, as it
    // always had.
    std::vector<char *> arguments(argv, argv + argc + 1);
    // The program's settings, directories and catalogue, made here once and handed on.
    game_setup setup;
    int started_in = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (started_in >= 0) setup.places.start = started_in;
    std::string directory;
    // A bare name (or no name at all) keeps the start directory as installation directory.
    if (argc > 0 && argv[0]) {
        directory = directory_of(argv[0]);
        arguments[0] = directory.data();
        try_chdir(directory.c_str());
    }
    std::vector<char> installation(65536);
    if (getcwd(installation.data(), installation.size() - 1))
        setup.places.installation = installation.data();

    const passwd *user = getpwuid(getuid());
    std::string HOMESUBDIR = ".quorvane";
    std::string word = read_version_word();
    if (!word.empty()) HOMESUBDIR = word;

    // Without a password entry the sub-directory is looked for under the installation directory.
    if (user && user->pw_dir) try_chdir(user->pw_dir);
    try_chdir(HOMESUBDIR.c_str());

    char **rest = arguments.data();
    start_program(setup, &argc, &rest);
    return 0;
}

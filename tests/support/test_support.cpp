/*
 * Implements the test helpers: temporary directories, the scoped change of directory, whole-file
 * reads and writes, and directory listings.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <limits.h>
#include <stdexcept>
#include <unistd.h>

// Called by nftw for each entry; a nonzero return stops the walk.
static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

TempDir::TempDir() {
    const char *base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset, and mkdtemp replaces the XXXXXX in place, hence data().
    std::string templ = std::string(base && *base ? base : "/tmp") + "/setup-test-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

// FTW_DEPTH visits a directory's contents before the directory, so remove finds it empty; FTW_PHYS
// removes symbolic links rather than following them. Errors are ignored.
TempDir::~TempDir() { nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

ScopedChdir::ScopedChdir(const std::string &dir) {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) throw std::runtime_error("getcwd failed");
    previous_ = buffer;
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
}

ScopedChdir::~ScopedChdir() {
    // A destructor cannot throw, and going on in the wrong directory would affect every later
    // test.
    if (chdir(previous_.c_str()) != 0) abort();
}

void write_file(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // The flush fails if the file could not be opened or written.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> DirectoryEntries(const std::string &path) {
    std::vector<std::string> names;
    DIR *dir = opendir(path.c_str());
    // A directory that cannot be opened gives an empty list.
    while (dirent *entry = dir ? readdir(dir) : nullptr)
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    if (dir) closedir(dir);
    // Sorted, so that comparisons do not depend on readdir's order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string> &messages) {
    std::string text;
    for (const std::string &message : messages) text += message;
    return text;
}

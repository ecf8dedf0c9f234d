// Small helpers shared by the tests: throwaway directories, whole-file reads and writes,
// and calls that a test needs to go through.
#ifndef SETUP_TEST_SUPPORT_H
#define SETUP_TEST_SUPPORT_H

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "failure.h"

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Changes the current directory for the lifetime of the object.
class ScopedChdir {
  public:
    explicit ScopedChdir(const std::string &dir);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir &) = delete;
    ScopedChdir &operator=(const ScopedChdir &) = delete;

  private:
    std::string previous_;
};

void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);

// The messages that a call handed back, one after the other, as standard error would show
// them once said.
std::string joined(const std::vector<std::string> &messages);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> DirectoryEntries(const std::string &path);

// The value of a call that the test needs to go through. A failure ends the test there,
// failed with the failure's message, as the exception that the test framework catches.
template <typename T> T Unfailed(or_failure<T> result) {
    if (!result.ok()) throw std::runtime_error(result.error().message);
    return std::move(*result);
}
inline void Unfailed(const std::optional<failure> &error) {
    if (error) throw std::runtime_error(error->message);
}

#endif

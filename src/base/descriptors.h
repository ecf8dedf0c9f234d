// Files and descriptors that close themselves, and reads and writes that retry after
// signals.
#ifndef SETUP_DESCRIPTORS_H
#define SETUP_DESCRIPTORS_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <sys/types.h>

// Closes a stdio stream when its owner goes out of scope.
struct FileCloser {
    void operator()(FILE *fp) const { fclose(fp); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Owns a file descriptor and closes it on scope exit; for the error paths, where the
// result of close no longer matters. Successful paths close with `close_checked`.
struct unique_fd {
    int fd = -1;
    explicit unique_fd(int descriptor = -1) : fd(descriptor) {}
    unique_fd(const unique_fd &) = delete;
    unique_fd &operator=(const unique_fd &) = delete;
    unique_fd(unique_fd &&other) : fd(other.release()) {}
    unique_fd &operator=(unique_fd &&other);
    ~unique_fd();
    // Gives up ownership and returns the descriptor.
    int release() {
        int owned = fd;
        fd = -1;
        return owned;
    }
    explicit operator bool() const { return fd >= 0; }
};

// Closes the descriptor and reports whether the close, and so the last writes, succeeded.
bool close_checked(unique_fd &file);

// read(2) that retries after signals: the number of bytes read, 0 at the end, -1 on error.
ssize_t read_some(int fd, char *buffer, size_t size);

// Writes all of `data`; false on any failure, a short write included.
bool write_all(int fd, const char *data, size_t size);

// Opens `path` (relative to the directory `directory`, or to the working directory when it
// is AT_FDCWD) for reading, only when it is a regular file: a FIFO would wait for a writer
// forever, a directory reads as nothing and a device is not to be opened at all. -1 when
// it cannot be opened; `*not_regular`, when given, tells whether it exists as something
// other than a regular file.
int open_regular_file(int directory, const char *path, bool *not_regular = nullptr);

#endif

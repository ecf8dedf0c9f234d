/*
 * Implements the descriptor owner and the signal-retrying reads and writes declared in
 * descriptors.h, along with an opener that accepts only regular files. open_regular_file checks
 * the file type both before and after opening. Only a descriptor that passes both checks leaves
 * the unique_fd holding it; every other return closes it.
 */
#include "descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

unique_fd::~unique_fd() {
    if (fd >= 0) close(fd);
}

// Without the self-check, a self-move would close the descriptor and then take it back, leaving fd
// naming a closed descriptor.
unique_fd &unique_fd::operator=(unique_fd &&other) {
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = other.release();
    }
    return *this;
}

// Releasing first means the owner stops holding the descriptor whatever close returns.
bool close_checked(unique_fd &file) { return close(file.release()) == 0; }

ssize_t read_some(int fd, char *buffer, size_t size) {
    ssize_t n;
    do n = read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

bool write_all(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so a stalled write cannot loop forever.
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

int open_regular_file(int directory, const char *path, bool *not_regular) {
    if (not_regular) *not_regular = false;
    auto refuse = [&] {
        if (not_regular) *not_regular = true;
        errno = EINVAL;
        return -1;
    };
    // Looked at before it is opened, so that a device is never opened; looked at again
    // once open, in case the name was given to something else in between.
    struct stat st;
    if (fstatat(directory, path, &st, 0) == 0 && !S_ISREG(st.st_mode)) return refuse();
    // O_NONBLOCK keeps a FIFO swapped in after fstatat from blocking the open, and O_NOCTTY keeps
    // a terminal from becoming the controlling terminal.
    unique_fd fd(openat(directory, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return -1;
    int flags = fcntl(fd.fd, F_GETFL);
    if (fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse();
    // Blocking reads are restored once the descriptor is known to be a regular file.
    if (flags < 0 || fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
    return fd.release();
}

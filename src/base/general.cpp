#include "general.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gi18n.h>
#include <sys/stat.h>
#include <unistd.h>

#include "failure.h"

char *next_parm(char *string) {
    if (*string == '\0') return nullptr;
    char *space = strchr(string, ' ');
    if (!space) return string + strlen(string);
    *space = '\0';
    return space + 1;
}

std::string_view without_trailing_blanks(std::string_view line) {
    while (!line.empty() && is_trailing_blank(line.back())) line.remove_suffix(1);
    return line;
}

void chomp(char *string) {
    size_t length = strlen(string);
    while (length > 0 && is_trailing_blank(string[length - 1])) string[--length] = '\0';
}

std::string listed(const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        /* TRANSLATORS: what stands between the last two names of a list, and between the
           others: "A, B and C". */
        if (i > 0) text += i + 1 == names.size() ? _(" and ") : _(", ");
        text += names[i];
    }
    return text;
}

unique_fd::~unique_fd() {
    if (fd >= 0) close(fd);
}

unique_fd &unique_fd::operator=(unique_fd &&other) {
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = other.release();
    }
    return *this;
}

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
    unique_fd fd(openat(directory, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return -1;
    int flags = fcntl(fd.fd, F_GETFL);
    if (fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse();
    if (flags < 0 || fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
    return fd.release();
}

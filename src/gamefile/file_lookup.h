// How the readers find a file and take its lines: under its plain name in the working
// directory, else beside the program.
#ifndef SETUP_FILE_LOOKUP_H
#define SETUP_FILE_LOOKUP_H

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "descriptors.h"
#include "game_setup.h"

// Both readers take a line in reads of at most 1023 characters; a longer line arrives
// in pieces, and each piece is judged as a line of its own.
static const int LINE_READ_LIMIT = 1024;

// A file of another kind under the plain name is refused, not passed over for the one
// beside the program: it is the file that the user's copy is.
inline int open_fd_here_or_installed(const directories &places, const char *name, bool *fell_back) {
    bool not_regular;
    int fd = open_regular_file(AT_FDCWD, name, &not_regular);
    if (fd < 0 && !not_regular) {
        if (fell_back) *fell_back = true;
        fd = open_regular_file(AT_FDCWD, in_installation(places, name).c_str());
    }
    return fd;
}

inline FILE *open_here_or_installed(const directories &places, const char *name, bool *fell_back) {
    int fd = open_fd_here_or_installed(places, name, fell_back);
    if (fd < 0) return nullptr;
    FILE *fp = fdopen(fd, "r");
    if (!fp) close(fd);
    return fp;
}

#endif

// How the readers find a file and take its lines: under its plain name in the working
// directory, else beside the program.
#ifndef SETUP_FILE_LOOKUP_H
#define SETUP_FILE_LOOKUP_H

#include <cstdio>

#include "central.h"

// Both readers take a line in reads of at most 1023 characters; a longer line arrives
// in pieces, and each piece is judged as a line of its own.
static const int LINE_READ_LIMIT = 1024;

inline FILE *open_here_or_installed(const char *name, bool *fell_back) {
    FILE *fp = fopen(name, "r");
    if (fp) return fp;
    if (fell_back) *fell_back = true;
    return fopen(mangle_config(name).c_str(), "r");
}

#endif

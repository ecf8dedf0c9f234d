#include "outside_changes.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

file_stamp stamp_of(const struct stat &st) {
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

file_stamp stamp_at(int directory, const char *name) {
    struct stat st;
    return fstatat(directory, name, &st, 0) == 0 ? stamp_of(st) : file_stamp();
}

static bool same_time(const timespec &a, const timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_file_and_text(const file_stamp &a, const file_stamp &b) {
    if (!a.exists || !b.exists) return a.exists == b.exists;
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           same_time(a.modified, b.modified);
}

bool same_stamp(const file_stamp &a, const file_stamp &b) {
    return same_file_and_text(a, b) && same_time(a.changed, b.changed);
}

// ---- writers that hold the file open -------------------------------------------------

// A program that keeps the file open for writing but leaves it alone this long counts as
// done with it; a writer in the middle of a save pauses far less.
static const long QUIET_MS = 300;

static long milliseconds_between(const timespec &from, const timespec &to) {
    return (to.tv_sec - from.tv_sec) * 1000 + (to.tv_nsec - from.tv_nsec) / 1000000;
}

// Whether the file has kept `stamp` for QUIET_MS, by the stamps seen in earlier calls.
static bool quiet_for_a_while(const file_stamp &stamp, quiet_record &seen) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!same_stamp(seen.quiet, stamp)) {
        seen.quiet = stamp;
        seen.since = now;
    }
    return milliseconds_between(seen.since, now) >= QUIET_MS;
}

writers settle_writers(int fd, const file_stamp &stamp, quiet_record &seen) {
    // A broken lease is told by a signal, SIGIO unless another is asked for, and SIGIO
    // would end the process: SIGURG is ignored unless handled. The break itself is read
    // with F_GETLEASE.
    if (fcntl(fd, F_SETSIG, SIGURG) == 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        return writers::held_off;
    if (errno != EAGAIN) return writers::unguarded;
    return quiet_for_a_while(stamp, seen) ? writers::unguarded : writers::busy;
}

bool writer_arrived(int fd) { return fcntl(fd, F_GETLEASE) != F_RDLCK; }

void let_writers_in(int fd) { fcntl(fd, F_SETLEASE, F_UNLCK); }

// ---- starting again ------------------------------------------------------------------

bool another_attempt(int &attempt) {
    if (++attempt >= CHANGE_ATTEMPTS) return false;
    // 2, 4, 6 ... ms, then 50 ms each: about a second and a half in all.
    long wait_ms = attempt * 2 < 50 ? attempt * 2 : 50;
    timespec wait = {0, wait_ms * 1000000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) continue;
    return true;
}

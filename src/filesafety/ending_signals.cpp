#include "ending_signals.h"

#include <csignal>
#include <pthread.h>

static const int ENDING[] = {SIGTERM, SIGINT, SIGHUP};
static const int COUNT = sizeof ENDING / sizeof ENDING[0];

static int DEPTH = 0;
static struct sigaction PREVIOUS[COUNT];
static sigset_t PREVIOUS_MASK;
static volatile sig_atomic_t CAUGHT = 0;

static void remember(int signal) { CAUGHT = signal; }

// Blocking them in this thread is not enough where other threads run (the toolkit's): the
// kernel hands a signal to any thread that does not block it. So they are also caught,
// by a handler that only notes them, and raised again once the hold ends.
ending_signals_held::ending_signals_held() {
    if (DEPTH++ > 0) return;
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : ENDING) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &PREVIOUS_MASK);
    struct sigaction note = {};
    note.sa_handler = remember;
    note.sa_flags = SA_RESTART;
    sigfillset(&note.sa_mask);
    for (int i = 0; i < COUNT; ++i) {
        sigaction(ENDING[i], nullptr, &PREVIOUS[i]);
        // An ignored signal stays ignored, as whoever started the program asked.
        if (PREVIOUS[i].sa_handler != SIG_IGN) sigaction(ENDING[i], &note, nullptr);
    }
}

ending_signals_held::~ending_signals_held() {
    if (--DEPTH > 0) return;
    for (int i = 0; i < COUNT; ++i) sigaction(ENDING[i], &PREVIOUS[i], nullptr);
    int caught = CAUGHT;
    CAUGHT = 0;
    // A signal still pending in this thread is delivered here, as the program had it.
    pthread_sigmask(SIG_SETMASK, &PREVIOUS_MASK, nullptr);
    if (caught) raise(caught);
}

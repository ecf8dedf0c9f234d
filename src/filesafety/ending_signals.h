// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP) are held off while the
// game's file is between two texts, or a new file lies beside it, and acted on as soon as
// the file is whole again. A kill that cannot be caught (SIGKILL, a crash) is left to the
// replacement's own design.
#ifndef SETUP_ENDING_SIGNALS_H
#define SETUP_ENDING_SIGNALS_H

// Holds them off from construction to destruction; holds may nest. When the outermost
// ends, a signal that came meanwhile does what it would have done: with the default
// action, it ends the process.
class ending_signals_held {
  public:
    ending_signals_held();
    ~ending_signals_held();
    ending_signals_held(const ending_signals_held &) = delete;
    ending_signals_held &operator=(const ending_signals_held &) = delete;
};

#endif

// A window module as one of another version of the program would answer this one: with no
// calls for it.
struct window_calls;

extern "C" __attribute__((visibility("default"))) const window_calls *
setup_window_calls(const char *) {
    return nullptr;
}

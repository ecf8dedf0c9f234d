// A window module as one of another version of the program would answer this one: with no
// calls for it.
extern "C" __attribute__((visibility("default"))) const void *setup_window_calls(const char *) {
    return nullptr;
}

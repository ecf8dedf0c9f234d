// What the layers under the command line and the window (the game file's, the file
// safety's, the judge's and these helpers) hand back when they cannot go on. They never end
// the process themselves: the command line, the window and the start sequence decide, and
// report a failure through report_fatal where it ends the program.
#ifndef SETUP_FAILURE_H
#define SETUP_FAILURE_H

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// A message that has not been reported yet.
struct failure {
    std::string message;     // as standard error shows it, its line end included
    std::string advice = {}; // a sentence on what the user can do about it, or empty
};

// The failure with the printf-style text of `format`, formatted as report() would.
failure failed(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A value, or the failure that kept it from being had. A call that gives no value returns
// std::optional<failure> instead: none when it went well.
template <typename T> class [[nodiscard]] or_failure {
  public:
    template <typename U, typename = std::enable_if_t<std::is_constructible_v<T, U &&> &&
                                                      !std::is_same_v<std::decay_t<U>, failure> &&
                                                      !std::is_same_v<std::decay_t<U>, or_failure>>>
    or_failure(U &&value) : value_(std::in_place, std::forward<U>(value)) {}
    or_failure(failure error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    T &operator*() { return *value_; }
    const T &operator*() const { return *value_; }
    T *operator->() { return &*value_; }
    const T *operator->() const { return &*value_; }
    const failure &error() const { return error_; }

  private:
    std::optional<T> value_;
    failure error_;
};

#endif

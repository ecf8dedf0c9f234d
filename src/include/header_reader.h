// What the file module's other parts ask of the header reader.
#ifndef SETUP_HEADER_READER_H
#define SETUP_HEADER_READER_H

#include <optional>
#include <string>

// The group's setting as the header reader would store it from the file as it stands: the
// value of the group's last set line that follows the group's declaration.
std::optional<std::string> read_setting(const char *group);
// The same, from the open game file `fd`, read from its start.
std::optional<std::string> read_setting(const char *group, int fd);

#endif

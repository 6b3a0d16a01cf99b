#pragma once
// Writing a whole text to a file descriptor.

#include <string_view>

namespace ovra {

/// Writes every byte of data to fd, one write(2) when the system takes it all,
/// going on after a short write or EINTR. Throws Sys_error (the system's message
/// alone) when a write fails.
void write_all(int fd, std::string_view data);

}  // namespace ovra

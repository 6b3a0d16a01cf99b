#pragma once
// A file that texts are appended to, each with one write, so that the texts of
// runs writing the same file at once land whole. The files live in folders that
// a whole group (or everyone) can write, so the open trusts nothing planted there.

#include <string>
#include <string_view>

#include "common/file_descriptor.h"

namespace ovramake {

/// An open file descriptor in append mode; closed when destroyed.
class Append_file {
 public:
  /// Opens path for appending (created with 0666 less the umask, never truncated,
  /// not inherited by commands), without following a symbolic link at its last
  /// component and without blocking; only a regular file or a character device
  /// is kept. Throws ovra::Sys_error "path: reason" otherwise.
  explicit Append_file(const std::string& path);

  /// Appends text at the file's end. Throws ovra::Sys_error with the system's
  /// message alone when it cannot be written whole.
  void append(std::string_view text);

 private:
  ovra::File_descriptor fd_;
};

}  // namespace ovramake

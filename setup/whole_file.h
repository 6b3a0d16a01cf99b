#pragma once
// A student's file replaced whole or not at all.

#include <sys/types.h>

#include <optional>
#include <string>

#include "common/file_descriptor.h"

namespace setup {

/// A new file for a path, written under a temporary name in the path's folder and renamed onto the
/// path only once it is complete on the disk, so that the path holds either what it held (or
/// nothing) or the whole new file. A symbolic link or another entry that is not a regular file is
/// not the file to replace: it is written through in place, as any program opening the path would.
class Whole_file {
 public:
  /// Opens the new file for path. A file written under a temporary name gets permissions
  /// (permission bits) when given, else those of the regular file at path, else 0666 less the
  /// file-creation mask; an entry written through keeps its own. Throws ovra::Sys_error named
  /// with path when it cannot be opened.
  Whole_file(std::string path, std::optional<mode_t> permissions);
  /// Removes the temporary file unless commit succeeded.
  ~Whole_file();
  Whole_file(const Whole_file&) = delete;
  Whole_file& operator=(const Whole_file&) = delete;

  /// Where the new file's bytes go.
  int fd() const { return file_.get(); }
  /// Flushes the new file to the disk, closes it and renames it onto the path (written in
  /// place: closes it). Throws ovra::Sys_error with the system's reason alone.
  void commit();

 private:
  std::string path_;
  std::string temporary_;  // empty when writing in place, or once renamed
  ovra::File_descriptor file_;
};

}  // namespace setup

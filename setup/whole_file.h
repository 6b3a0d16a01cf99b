#pragma once
// A student's file replaced whole or not at all.

#include <sys/types.h>

#include <optional>
#include <string>

#include "common/file_descriptor.h"
#include "setup/temporary_name.h"

namespace setup {

/// What a Whole_file does with an entry at its path that is not a regular file.
enum class Other_entry {
  /// Writes through it in place, as any program opening the path would.
  written_through,
  /// Replaces the entry itself, as it replaces a regular file.
  replaced,
};

/// Who may use a new file: permission bits, and the group that they are for.
struct Access {
  mode_t bits;
  /// The group of the file that the bits come from; none: they are for whatever group a new file
  /// gets.
  std::optional<gid_t> group;
};

/// The access that a new file replacing the entry at path gets: a regular file's bits and group;
/// a link to a regular file, that file's group and bits, never more than 0666 less the
/// file-creation mask, so that a private file stays private and a shared one does not make the
/// new file writable by all; anything else (nothing, a link to nothing or to a device), 0666 less
/// the mask.
Access replacement_access(const std::string& path);

/// A new file for a path, written under a temporary name in the path's folder and renamed onto the
/// path only once it is complete on the disk, so that the path holds either what it held (or
/// nothing) or the whole new file; but for an entry written through, which is truncated and
/// written in place.
class Whole_file {
 public:
  /// Opens the new file for path. A file written under a temporary name is created readable by
  /// its owner alone, then gets access when given, else replacement_access(path): first the
  /// group, and where the system refuses it, no bits for the group; then the bits. An entry
  /// written through keeps its own. Throws ovra::Sys_error named with path when the file cannot
  /// be opened or given its bits; no temporary file is then left.
  Whole_file(std::string path, std::optional<Access> access, Other_entry other);
  Whole_file(const Whole_file&) = delete;
  Whole_file& operator=(const Whole_file&) = delete;

  /// Where the new file's bytes go.
  int fd() const { return file_.get(); }
  /// Flushes the new file to the disk, closes it and renames it onto the path (written in
  /// place: closes it). Throws ovra::Sys_error with the system's reason alone.
  void commit();

 private:
  std::string path_;
  Temporary_name temporary_;  // none when writing in place, or once renamed
  ovra::File_descriptor file_;
};

}  // namespace setup

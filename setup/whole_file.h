#pragma once
// A student's file replaced whole or not at all.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

#include "common/file_descriptor.h"

namespace setup {

/// A new file for a path, written under a temporary name in the path's folder and renamed onto the
/// path only once it is complete on the disk, so that the path holds either what it held (or
/// nothing) or the whole new file. A symbolic link or another entry that is not a regular file is
/// not the file to replace: it is written through in place, as any program opening the path would.
class Whole_file {
 public:
  /// Opens the new file for path. A file written under a temporary name is created readable by
  /// its owner alone, then gets permissions (permission bits) when given, else those of the
  /// regular file at path, else 0666 less the file-creation mask; an entry written through keeps
  /// its own. Throws ovra::Sys_error named with path when it cannot be opened or given its
  /// permissions; no temporary file is then left.
  Whole_file(std::string path, std::optional<mode_t> permissions);
  Whole_file(const Whole_file&) = delete;
  Whole_file& operator=(const Whole_file&) = delete;

  /// Where the new file's bytes go.
  int fd() const { return file_.get(); }
  /// Flushes the new file to the disk, closes it and renames it onto the path (written in
  /// place: closes it). Throws ovra::Sys_error with the system's reason alone.
  void commit();

 private:
  /// The temporary file's name, removed with its holder until it is released.
  class Temporary_name {
   public:
    Temporary_name() = default;
    explicit Temporary_name(std::string name) : name_(std::move(name)) {}
    Temporary_name(Temporary_name&& other) noexcept : name_(std::exchange(other.name_, {})) {}
    Temporary_name& operator=(Temporary_name&& other) noexcept;
    Temporary_name(const Temporary_name&) = delete;
    Temporary_name& operator=(const Temporary_name&) = delete;
    ~Temporary_name();

    /// The name; empty when there is none.
    const std::string& get() const { return name_; }
    /// Keeps the file: its name now belongs to another (the rename has moved it).
    void release() { name_.clear(); }

   private:
    std::string name_;
  };

  std::string path_;
  Temporary_name temporary_;  // none when writing in place, or once renamed
  ovra::File_descriptor file_;
};

}  // namespace setup

#include "setup/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "common/error.h"

namespace setup {
namespace {

/// The process's file-creation mask. It is read from /proc, since setting it even for a moment
/// would apply to any file that another thread of the toolkit creates meanwhile; only where /proc
/// cannot be read is it set and put back.
mode_t file_creation_mask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

Access replacement_access(const std::string& path) {
  const mode_t created = 0666 & ~file_creation_mask();
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return {created, std::nullopt};
  if (S_ISREG(status.st_mode)) return {static_cast<mode_t>(status.st_mode & 0777), status.st_gid};
  if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    return {static_cast<mode_t>(status.st_mode & created), status.st_gid};
  }
  return {created, std::nullopt};
}

Whole_file::Whole_file(std::string path, std::optional<Access> access, Other_entry other)
    : path_(std::move(path)), file_(-1) {
  struct stat status;
  if (other == Other_entry::written_through && ::lstat(path_.c_str(), &status) == 0 &&
      !S_ISREG(status.st_mode)) {
    file_ = ovra::File_descriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file_.valid()) throw ovra::sys_error(path_, errno);
    return;
  }
  Access given = access ? *access : replacement_access(path_);
  temporary_ = Temporary_name::make_beside(path_, [this](const std::string& name) {
    file_ = ovra::File_descriptor(
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    return file_.valid();
  });
  // The group's bits were given to the group of the file they come from, and to no other.
  if (given.group && ::fchown(file_.get(), static_cast<uid_t>(-1), *given.group) != 0) given.bits &= ~S_IRWXG;
  if (::fchmod(file_.get(), given.bits) != 0) throw ovra::sys_error(path_, errno);
}

void Whole_file::commit() {
  if (temporary_.get().empty()) {
    if (file_.close() != 0) throw ovra::sys_error(errno);
    return;
  }
  if (::fsync(file_.get()) != 0) throw ovra::sys_error(errno);
  if (file_.close() != 0) throw ovra::sys_error(errno);
  temporary_.rename_onto(path_);
}

}  // namespace setup

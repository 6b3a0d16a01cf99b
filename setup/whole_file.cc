#include "setup/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "common/error.h"

namespace setup {
namespace {

/// Distinct names to try for the temporary file before giving up on a crowded folder.
constexpr int max_name_attempts = 100;

/// Opens a new temporary file beside path, readable and writable by its owner alone until it gets
/// its final permissions; gives its name and descriptor (an invalid one, errno set, when no name
/// could be created).
std::pair<std::string, ovra::File_descriptor> open_temporary(const std::string& path) {
  const auto seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%d-%llx", static_cast<int>(::getpid()),
                  (seed + static_cast<unsigned long long>(attempt) * 7919u) & 0xffffffu);
    std::string name = path + suffix;
    ovra::File_descriptor file(
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (file.valid()) return {std::move(name), std::move(file)};
    if (errno != EEXIST) break;
  }
  return {std::string(), ovra::File_descriptor(-1)};
}

/// The process's file-creation mask, read without changing it: setting it even for a moment
/// would apply to any file that another thread of the toolkit creates meanwhile.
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

Whole_file::Temporary_name& Whole_file::Temporary_name::operator=(Temporary_name&& other) noexcept {
  if (this != &other) {
    if (!name_.empty()) ::unlink(name_.c_str());
    name_ = std::exchange(other.name_, {});
  }
  return *this;
}

Whole_file::Temporary_name::~Temporary_name() {
  if (!name_.empty()) ::unlink(name_.c_str());
}

Whole_file::Whole_file(std::string path, std::optional<mode_t> permissions)
    : path_(std::move(path)), file_(-1) {
  struct stat status;
  const bool present = ::lstat(path_.c_str(), &status) == 0;
  if (present && !S_ISREG(status.st_mode)) {
    file_ = ovra::File_descriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file_.valid()) throw ovra::sys_error(path_, errno);
    return;
  }
  if (!permissions) permissions = present ? status.st_mode & 0777 : 0666 & ~file_creation_mask();
  auto [name, file] = open_temporary(path_);
  // The reason is the path's own: the temporary name is nothing the student knows of.
  if (!file.valid()) throw ovra::sys_error(path_, errno);
  temporary_ = Temporary_name(std::move(name));
  file_ = std::move(file);
  if (::fchmod(file_.get(), *permissions) != 0) throw ovra::sys_error(path_, errno);
}

void Whole_file::commit() {
  if (temporary_.get().empty()) {
    if (file_.close() != 0) throw ovra::sys_error(errno);
    return;
  }
  if (::fsync(file_.get()) != 0) throw ovra::sys_error(errno);
  if (file_.close() != 0) throw ovra::sys_error(errno);
  if (::rename(temporary_.get().c_str(), path_.c_str()) != 0) throw ovra::sys_error(errno);
  temporary_.release();
}

}  // namespace setup

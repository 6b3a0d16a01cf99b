#include "setup/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/error.h"
#include "common/file_descriptor.h"
#include "common/write_all.h"
#include "setup/abort.h"
#include "setup/temporary_name.h"
#include "setup/whole_file.h"

namespace setup {
namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;

/// Deletes the entry at path when there is one, a link to nothing included; on a system error
/// shows it and calls abort.
void rm(const ui_callbacks& ui, const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return;
  if (::unlink(path.c_str()) != 0) {
    const auto error = ovra::sys_error(path, errno);
    ui.error("Impossible d'effacer " + path + " :\n" + error.message() + "\n");
    abort(ui);
  }
}

/// Makes backup a copy of the regular file at path: its bytes, group and permission bits, written
/// whole.
/// Throws ovra::Sys_error.
void copy_file(const std::string& path, const std::string& backup) {
  // Without following a link or waiting on a FIFO that has taken the file's place meanwhile.
  ovra::File_descriptor source(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!source.valid()) throw ovra::sys_error(path, errno);
  struct stat status;
  if (::fstat(source.get(), &status) != 0) throw ovra::sys_error(errno);
  if (!S_ISREG(status.st_mode)) throw ovra::sys_error(EOPNOTSUPP);
  Whole_file copy(backup, Access{static_cast<mode_t>(status.st_mode & 0777), status.st_gid},
                  Other_entry::replaced);
  std::string block(kCopyBlock, '\0');
  for (;;) {
    const ssize_t got = ::read(source.get(), block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ovra::sys_error(errno);
    }
    if (got == 0) break;
    ovra::write_all(copy.fd(), std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
  copy.commit();
}

/// Makes backup a new symbolic link with the target text of the one at path. Throws ovra::Sys_error.
void copy_link(const std::string& path, const std::string& backup) {
  std::error_code error;
  const std::string text = std::filesystem::read_symlink(path, error).string();
  if (error) throw ovra::sys_error(path, error.value());
  Temporary_name made = Temporary_name::make_beside(
      backup, [&text](const std::string& name) { return ::symlink(text.c_str(), name.c_str()) == 0; });
  made.rename_onto(backup);
}

/// Whether the entry at entry is the file that path names, links followed.
bool names_file(const std::string& path, const std::string& entry) {
  struct stat named, at_entry;
  return ::stat(path.c_str(), &named) == 0 && ::lstat(entry.c_str(), &at_entry) == 0 &&
         named.st_dev == at_entry.st_dev && named.st_ino == at_entry.st_ino;
}

/// Shows why backup could not be made from path, the reason alone as a renaming shows it, and
/// calls abort.
[[noreturn]] void refuse(const ui_callbacks& ui, const std::string& path, const std::string& backup,
                         const ovra::Sys_error& error) {
  ui.error("Impossible de copier " + path + " en " + backup + " :\n" + error.reason() + "\n");
  abort(ui);
}

}  // namespace

void keep_backup(const ui_callbacks& ui, const std::string& path, const std::string& backup) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) refuse(ui, path, backup, ovra::sys_error(errno));
  // Such an entry was read once already; reading it again could wait on a FIFO or never end.
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
    refuse(ui, path, backup, ovra::sys_error(EOPNOTSUPP));
  }
  // A link to the old backup itself: that file is what .emacs holds, and deleting it would lose it.
  if (S_ISLNK(status.st_mode) && names_file(path, backup)) return;
  rm(ui, backup);
  try {
    if (S_ISLNK(status.st_mode)) {
      copy_link(path, backup);
    } else if (::link(path.c_str(), backup.c_str()) != 0) {
      copy_file(path, backup);
    }
  } catch (const ovra::Sys_error& error) {
    refuse(ui, path, backup, error);
  }
}

}  // namespace setup

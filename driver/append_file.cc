#include "driver/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/write_all.h"

namespace ovramake {
namespace {

// O_NOFOLLOW: a link planted in place of the file would send the text elsewhere.
// O_NONBLOCK: a FIFO planted there must not hold the run; without a reader its
// open fails at once with ENXIO.
constexpr int open_flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

int open_for_appending(const std::string& path) {
  const int fd = ::open(path.c_str(), open_flags, 0666);
  if (fd < 0) throw ovra::sys_error(path, errno);
  return fd;
}

}  // namespace

Append_file::Append_file(const std::string& path) : fd_(open_for_appending(path)) {
  struct stat status;
  if (::fstat(fd_.get(), &status) != 0) throw ovra::sys_error(path, errno);
  // A FIFO with a reader, or a socket, opens all the same: refuse it as a FIFO
  // without a reader is refused. A character device is the mobile edition's /dev/null.
  if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode)) throw ovra::sys_error(path, ENXIO);
  // Writes to a device must wait as usual; on a regular file the flag means nothing.
  if (S_ISCHR(status.st_mode)) {
    const int flags = ::fcntl(fd_.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
      throw ovra::sys_error(path, errno);
  }
}

void Append_file::append(std::string_view text) {
  // Only a full disk cuts a write to a file short; writing the rest then reports why.
  ovra::write_all(fd_.get(), text);
}

}  // namespace ovramake

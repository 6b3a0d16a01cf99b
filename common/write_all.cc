/*
 * Calls write until the view is empty, dropping each written prefix. It retries interrupted writes
 * and throws on any other failure.
 */
#include "common/write_all.h"

#include <unistd.h>

#include <cerrno>

#include "common/error.h"

namespace ovra {

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw sys_error(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace ovra

#include "driver/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"

namespace ovramake {

Append_file::Append_file(const std::string& path)
    : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)) {
  if (!fd_.valid()) throw ovra::sys_error(path, errno);
}

void Append_file::append(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd_.get(), text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw ovra::sys_error(errno);
    }
    // Only a full disk cuts a write to a file short; writing the rest then
    // reports why.
    text.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace ovramake

#include "common/file_descriptor.h"

#include <unistd.h>

namespace ovra {

File_descriptor::~File_descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

File_descriptor& File_descriptor::operator=(File_descriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int File_descriptor::close() {
  const int fd = fd_;
  fd_ = -1;
  // Linux frees the descriptor even when close fails, so it is never retried.
  return fd < 0 ? 0 : ::close(fd);
}

}  // namespace ovra

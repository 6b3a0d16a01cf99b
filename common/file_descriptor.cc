#include "common/file_descriptor.h"

#include <unistd.h>

namespace ovra {

File_descriptor::~File_descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int File_descriptor::close() {
  const int fd = fd_;
  fd_ = -1;
  // Linux frees the descriptor even when close fails, so it is never retried.
  return fd < 0 ? 0 : ::close(fd);
}

}  // namespace ovra

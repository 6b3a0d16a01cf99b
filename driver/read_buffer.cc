#include "driver/read_buffer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/error.h"

namespace ovramake {
namespace {

byte_reader descriptor_reader(int fd) {
  return [fd](char* into, std::size_t size) -> std::size_t {
    for (;;) {
      ssize_t got = ::read(fd, into, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw ovra::sys_error(errno);
    }
  };
}

// Empty unless fd is a regular file that can tell where it is.
byte_seeker descriptor_seeker(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  // Offsets count from where the scan starts, which need not be the file's start.
  off_t origin = ::lseek(fd, 0, SEEK_CUR);
  if (origin < 0) return {};
  return [fd, origin](std::int64_t offset) {
    if (::lseek(fd, origin + static_cast<off_t>(offset), SEEK_SET) < 0) throw ovra::sys_error(errno);
  };
}

}  // namespace

byte_reader text_reader(std::string_view text) {
  return [text](char* into, std::size_t size) mutable -> std::size_t {
    std::size_t n = std::min(size, text.size());
    std::memcpy(into, text.data(), n);
    text.remove_prefix(n);
    return n;
  };
}

read_buffer::read_buffer(int fd, std::size_t block_size)
    : read_buffer(descriptor_reader(fd), descriptor_seeker(fd), block_size) {}

read_buffer::read_buffer(byte_reader reader, byte_seeker seek, std::size_t block_size)
    : reader_(std::move(reader)),
      seek_(std::move(seek)),
      block_size_(block_size == 0 ? 1 : block_size),
      data_(std::make_unique_for_overwrite<char[]>(2 * block_size_ + tail)),
      capacity_(2 * block_size_ + tail) {
  std::memset(data_.get(), 0, tail);
}

int read_buffer::byte_after_read(std::size_t i) {
  while (begin_ + i >= end_ && !at_end_) read_block();
  if (begin_ + i < end_) return static_cast<unsigned char>(data_[begin_ + i]);
  return -1;
}

void read_buffer::read_block() {
  // Room for a block and the tail that follows the bytes read.
  if (capacity_ - end_ < block_size_ + tail) {
    // Only the match in progress is kept: everything before it is done with.
    const std::size_t held = end_ - begin_;
    if (capacity_ - held >= block_size_ + tail) {
      std::memmove(data_.get(), data_.get() + begin_, held);
    } else {
      // Doubling keeps the copies of a long match linear in its length.
      std::size_t capacity = std::max(2 * capacity_, held + block_size_ + tail);
      std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(grown.get(), data_.get() + begin_, held);
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    data_offset_ += static_cast<std::int64_t>(begin_);
    begin_ = 0;
    end_ = held;
  }
  // After a seek back, what lies past the end met before was written since.
  const std::int64_t read_to = data_offset_ + static_cast<std::int64_t>(end_);
  const std::size_t size =
      static_cast<std::size_t>(std::min(end_offset_ - read_to, static_cast<std::int64_t>(block_size_)));
  const std::size_t got = size == 0 ? 0 : reader_(data_.get() + end_, size);
  if (got == 0) {
    at_end_ = true;
    // A file that shrank since ends earlier; it must not reach further again.
    end_offset_ = std::min(end_offset_, read_to);
  }
  end_ += got;
  // The NUL, and zeros behind it for the word-wide loads of the scanning loops.
  std::memset(data_.get() + end_, 0, tail);
}

void read_buffer::restart_at(std::int64_t offset) {
  if (offset >= data_offset_ && static_cast<std::size_t>(offset - data_offset_) <= end_) {
    begin_ = static_cast<std::size_t>(offset - data_offset_);
  } else {
    // Only a seekable input ever drops bytes that a fall-back goes back to.
    seek_(offset);
    data_offset_ = offset;
    begin_ = end_ = 0;
    at_end_ = false;
    std::memset(data_.get(), 0, tail);
  }
}

}  // namespace ovramake

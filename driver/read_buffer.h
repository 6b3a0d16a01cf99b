#pragma once
// The tokenizer's input: the bytes of one source, read a block at a time, of
// which only those from the match in progress on are held. Where the input can
// seek, the bytes dropped can be read again; the input ends for good where a
// read first finds its end, so that a source written to while it is scanned is
// scanned as it was when that end was met.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace ovramake {

/// Fills into with at most size bytes and gives how many; 0 only at the end of
/// the input. Throws ovra::Sys_error on a read error.
using byte_reader = std::function<std::size_t(char* into, std::size_t size)>;

/// Moves a byte_reader to offset, counted from the start of the input. Throws
/// ovra::Sys_error on a seek error.
using byte_seeker = std::function<void(std::int64_t offset)>;

/// A reader that gives text (which must outlive it), as if it were a file.
byte_reader text_reader(std::string_view text);

/// The bytes of one input held for the match in progress, its first byte at
/// match() and the bytes read ending at read_end(), in a buffer that grows only
/// while one match outgrows it. The input's end is the offset where a read
/// first gave 0, or a smaller one where a later read did: nothing past it is
/// ever read, whatever the input holds there later.
class read_buffer {
 public:
  /// Bytes read from the input at a time.
  static constexpr std::size_t default_block_size = 64 * 1024;
  /// Zeros always stored after the bytes read: the first ends the scanning
  /// loops, the others let a word be loaded from any position up to it.
  static constexpr std::size_t tail = 8;

  /// Reads the open file descriptor fd, which the caller owns and closes; a
  /// regular file seeks, its offsets counted from where it is now.
  explicit read_buffer(int fd, std::size_t block_size = default_block_size);
  /// Reads through reader, which seek (when not empty) moves back to bytes dropped.
  read_buffer(byte_reader reader, byte_seeker seek, std::size_t block_size = default_block_size);
  read_buffer(const read_buffer&) = delete;
  read_buffer& operator=(const read_buffer&) = delete;

  /// The bytes held; valid until the next read.
  const char* data() const { return data_.get(); }
  /// The index in data() of the match's first byte.
  std::size_t match() const { return begin_; }
  /// The match's first byte, at data() + match(); valid until the next read.
  const char* match_data() const { return data_.get() + begin_; }
  /// The index in data() just past the bytes read, where the tail starts.
  std::size_t read_end() const { return end_; }
  /// Byte i of the match in progress, reading more of the input when needed;
  /// -1 past the end of the input.
  int byte(std::size_t i) {
    if (begin_ + i < end_) [[likely]]
      return static_cast<unsigned char>(data_[begin_ + i]);
    return byte_after_read(i);
  }
  /// Ends the match in progress after its first n bytes, which are read.
  void consume(std::size_t n) { begin_ += n; }
  /// True when the match's first n bytes, read, may be dropped as passed: the
  /// input can read them again, and they fill a block.
  bool can_drop(std::size_t n) const { return seek_ && n >= block_size_; }
  /// Makes the match start at offset, which is not past the bytes read: in the
  /// bytes held when they reach back to it, else read again from the input.
  void restart_at(std::int64_t offset);
  /// The bytes of memory held for the input, which never shrink.
  std::size_t held_bytes() const { return capacity_; }

 private:
  int byte_after_read(std::size_t i);
  // Moves the held bytes to the front, growing the buffer when they fill it,
  // and reads one more block, never past the input's end.
  void read_block();

  byte_reader reader_;
  // Empty when the input cannot seek.
  byte_seeker seek_;
  std::size_t block_size_;
  // The bytes held, then the tail; not zero-filled, so that a small file
  // touches only the pages it fills.
  std::unique_ptr<char[]> data_;
  std::size_t capacity_;
  std::size_t begin_ = 0;         // first byte of the match in progress
  std::size_t end_ = 0;           // end of the bytes read
  std::int64_t data_offset_ = 0;  // the input's offset of data_[0]
  // The input's end, once a read has found it.
  std::int64_t end_offset_ = INT64_MAX;
  bool at_end_ = false;
};

}  // namespace ovramake

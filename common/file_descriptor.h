#pragma once
// An owned file descriptor.

namespace ovra {

/// Closes its descriptor, if any, when it goes out of scope.
class File_descriptor {
 public:
  /// Takes ownership of fd (negative: owns nothing).
  explicit File_descriptor(int fd) : fd_(fd) {}
  ~File_descriptor();
  File_descriptor(File_descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  /// Closes the descriptor owned, if any, and takes other's.
  File_descriptor& operator=(File_descriptor&& other) noexcept;
  File_descriptor(const File_descriptor&) = delete;
  File_descriptor& operator=(const File_descriptor&) = delete;

  /// The descriptor, still owned.
  int get() const { return fd_; }
  /// Whether a descriptor is owned.
  bool valid() const { return fd_ >= 0; }
  /// Closes the descriptor now; gives close's result (0, or -1 with errno set).
  int close();

 private:
  int fd_;
};

}  // namespace ovra

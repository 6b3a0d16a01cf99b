// A library the black-box tests load with LD_PRELOAD into a program under test,
// to play a writer that appends to a file the moment the program has read to
// its end: the first time a read of OVRA_GROW_PATH gives 0, OVRA_GROW_TEXT is
// appended to that file, once, before the read returns.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using read_function = ssize_t (*)(int, void*, size_t);

bool appended = false;

// An open descriptor, closed when it goes out of scope. The library stands alone: the
// project's own libraries are not built to be loaded into another program.
class descriptor {
 public:
  explicit descriptor(int fd) : fd_(fd) {}
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  ~descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// True when fd is open on path, as /proc shows it.
bool is_open_on(int fd, const char* path) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  ssize_t n = ::readlink(link, target, sizeof target);
  return n > 0 && static_cast<size_t>(n) < sizeof target &&
         std::string_view(target, static_cast<size_t>(n)) == path;
}

void append(const char* path, const char* text) {
  descriptor file(::open(path, O_WRONLY | O_APPEND | O_CLOEXEC));
  if (file.get() < 0) return;
  std::string_view rest(text);
  while (!rest.empty()) {
    ssize_t written = ::write(file.get(), rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

extern "C" ssize_t read(int fd, void* into, size_t size) {
  static const read_function real_read = reinterpret_cast<read_function>(::dlsym(RTLD_NEXT, "read"));
  const ssize_t got = real_read(fd, into, size);
  if (got == 0 && size > 0 && !appended) {
    const char* path = std::getenv("OVRA_GROW_PATH");
    const char* text = std::getenv("OVRA_GROW_TEXT");
    if (path && text && is_open_on(fd, path)) {
      appended = true;
      // The caller sees the read as it was, errno included.
      const int saved_errno = errno;
      append(path, text);
      errno = saved_errno;
    }
  }
  return got;
}

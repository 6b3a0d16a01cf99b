#include "testsupport/child.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace ovra::testing {
namespace {

// Anonymous files rather than pipes: the child may write more than a pipe holds
// before anybody reads, and nothing is left to remove afterwards.
int anonymous_file(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  return fd;
}

std::string contents(int fd) {
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

}  // namespace

Child_result run_in_child(const std::function<int()>& body, Child_output output) {
  const int out = anonymous_file("child-out");
  const int err = output == Child_output::merged ? out : anonymous_file("child-err");
  // Nothing buffered before the fork may come out twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(out, 1);
    ::dup2(err, 2);
    const int status = body();
    // Leave without the test program's own exit handlers.
    std::fflush(nullptr);
    ::_exit(status);
  }
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  Child_result result;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = contents(out);
  if (err != out) {
    result.err = contents(err);
    ::close(err);
  }
  ::close(out);
  return result;
}

}  // namespace ovra::testing

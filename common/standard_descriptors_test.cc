#include "common/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ovra {
namespace {

/// Whether fd is open on /dev/null.
bool is_dev_null(int fd) {
  struct stat null_status, fd_status;
  return ::stat("/dev/null", &null_status) == 0 && ::fstat(fd, &fd_status) == 0 &&
         S_ISCHR(fd_status.st_mode) && fd_status.st_rdev == null_status.st_rdev;
}

/// Runs check in a child whose descriptors in closed are closed after the others
/// were set on a pipe; gives the child's exit status (0 when check held).
int in_child(const std::string& closed, bool (*check)(const std::string&)) {
  const pid_t child = ::fork();
  if (child == 0) {
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(90);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(fds[1], fd);
    ::close(fds[0]);
    ::close(fds[1]);
    for (char c : closed) ::close(c - '0');
    open_standard_descriptors();
    ::_exit(check(closed) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesGetDevNullAndTheOthersStay) {
  for (const std::string closed : {"012", "0", "1", "2", "02", ""}) {
    auto check = [](const std::string& was_closed) {
      for (int fd = 0; fd <= 2; ++fd) {
        const bool closed_here = was_closed.find(static_cast<char>('0' + fd)) != std::string::npos;
        if (is_dev_null(fd) != closed_here) return false;
      }
      // The next file opened cannot take a standard descriptor.
      return ::open("/dev/null", O_RDONLY) > 2;
    };
    EXPECT_EQ(in_child(closed, check), 0) << "closed: " << closed;
  }
}

}  // namespace
}  // namespace ovra

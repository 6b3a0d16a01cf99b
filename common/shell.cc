#include "common/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"

extern char** environ;

namespace ovra {
namespace {

/// Makes this process ignore signal; its disposition until then goes to saved, when given.
void set_ignored(int signal, struct sigaction* saved) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signal, &ignore, saved);
}

/// Restores a signal disposition when it goes out of scope.
class Ignored_signal {
 public:
  explicit Ignored_signal(int signal) : signal_(signal) { set_ignored(signal_, &saved_); }
  ~Ignored_signal() { sigaction(signal_, &saved_, nullptr); }
  Ignored_signal(const Ignored_signal&) = delete;
  Ignored_signal& operator=(const Ignored_signal&) = delete;

 private:
  int signal_;
  struct sigaction saved_ {};
};

/// Owns the spawn attributes.
class Spawn_attributes {
 public:
  Spawn_attributes() { posix_spawnattr_init(&attributes_); }
  ~Spawn_attributes() { posix_spawnattr_destroy(&attributes_); }
  Spawn_attributes(const Spawn_attributes&) = delete;
  Spawn_attributes& operator=(const Spawn_attributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

/// The signals that this program ignores of its own choice, which its commands must not inherit.
sigset_t& ignored_by_this_program() {
  static sigset_t signals = [] {
    sigset_t empty;
    sigemptyset(&empty);
    return empty;
  }();
  return signals;
}

}  // namespace

void ignore_in_this_program(int signal) {
  sigaddset(&ignored_by_this_program(), signal);
  set_ignored(signal, nullptr);
}

std::string shell_quote(std::string_view value) {
  std::string quoted;
  quoted.reserve(value.size());
  for (char c : value) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted;
}

int run_shell(const std::string& command_line) {
  // As system() does: while the command runs, ctrl-c and ctrl-\ are for it alone;
  // the child gets the default dispositions back.
  Ignored_signal ignore_interrupt(SIGINT);
  Ignored_signal ignore_quit(SIGQUIT);

  Spawn_attributes attributes;
  sigset_t defaults = ignored_by_this_program();
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(attributes.get(), &defaults);
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF);

  const char* argv[] = {"sh", "-c", command_line.c_str(), nullptr};
  pid_t child = 0;
  int error = posix_spawn(&child, "/bin/sh", nullptr, attributes.get(), const_cast<char**>(argv), environ);
  if (error != 0) throw sys_error(command_line, error);

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw sys_error(command_line, errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 255;
}

}  // namespace ovra

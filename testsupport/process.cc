/*
 * Runs programs for tests and gives them small file and folder helpers. run forks a child in its
 * own process group and feeds it either /dev/null or stdin_text through a pipe. It gathers the
 * child's standard output and error through pipes until both close or the deadline passes, then
 * reaps the child and reports its status, any timeout and its peak resident memory. Temp_dir owns
 * a fresh temporary folder and removes it when destroyed, and Scoped_umask puts back the earlier
 * umask when it leaves scope.
 */
#include "testsupport/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

extern char** environ;

namespace ovra::testing {
namespace {

// Builds a sorted NAME=value list from the inherited environment, unless clear_env is set, and
// then applies options.env, where an entry without a value removes the variable. Inherited entries
// without '=' are dropped.
std::vector<std::string> make_environment(const Run_options& options) {
  std::map<std::string, std::string> vars;
  if (!options.clear_env) {
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      auto eq = entry.find('=');
      if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
  }
  for (const auto& [name, value] : options.env) {
    if (value)
      vars[name] = *value;
    else
      vars.erase(name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : vars) result.push_back(name + "=" + value);
  return result;
}

// A monotonic clock, so that changes to the wall clock do not move the deadline.
double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace

Run_result run(const std::vector<std::string>& argv, const Run_options& options) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC) || pipe2(in_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  // The pointer arrays are built before the fork and point into env and args, so those strings
  // must stay alive until exec.
  std::vector<std::string> env = make_environment(options);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Its own process group lets the timeout kill any processes the program starts as well.
    setpgid(0, 0);
    if (options.stdin_text.empty()) {
      int null_fd = open("/dev/null", O_RDONLY);
      dup2(null_fd, 0);
    } else {
      dup2(in_pipe[0], 0);
    }
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // Exit status 126 marks a failed chdir and 127 a failed exec, so the parent can tell these
    // apart from the program's own results.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    // A bare name is looked up on PATH by execvp, which takes its environment from environ, so
    // environ is swapped for the built one first.
    if (args[0].find('/') == std::string::npos) {
      environ = envp.data();
      execvp(argp[0], argp.data());
    } else {
      execve(argp[0], argp.data(), envp.data());
    }
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(in_pipe[0]);
  if (!options.stdin_text.empty()) {
    // With SIGPIPE ignored, a child that exits without reading its input gives a failed write here
    // instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    ssize_t ignored = write(in_pipe[1], options.stdin_text.data(), options.stdin_text.size());
    (void)ignored;
  }
  close(in_pipe[1]);

  Run_result result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  const double deadline = now_seconds() + options.timeout_seconds;
  while (open_count > 0) {
    // For example, 1.5 seconds left gives a poll timeout of 1500 ms.
    int remaining_ms = static_cast<int>((deadline - now_seconds()) * 1000);
    if (remaining_ms <= 0) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      // The pid itself is also killed, in case the child had not yet moved into its own group.
      kill(pid, SIGKILL);
      break;
    }
    int ready = poll(fds, 2, remaining_ms);
    if (ready < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      // On POLLHUP with no data left, read gives 0, which closes that stream and lowers
      // open_count.
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[65536];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, n);
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_count;
        }
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  rusage usage{};
  // wait4 is retried after EINTR and also fills usage, whose ru_maxrss is reported in kilobytes on
  // Linux.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peak_rss_kib = usage.ru_maxrss;
  // A process killed by SIGKILL (9) gets status 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // nullopt only when the file cannot be opened.
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& content, int mode) {
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    close(fd);
    throw std::runtime_error("short write to " + path);
  }
  close(fd);
  // chmod runs after the write, so the umask cannot narrow mode and an existing file also gets
  // mode.
  chmod(path.c_str(), mode);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted, because directory_iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

void make_dirs(const std::string& path, int mode) {
  std::filesystem::create_directories(path);
  chmod(path.c_str(), mode);
}

bool in_sandbox() {
  // The sandbox shows the build tree at this fixed path, and only there.
  const char* build = std::getenv("OVRA_BUILD");
  return build != nullptr && std::string_view(build) == "/mnt/.ovra-build";
}

std::string bin_dir() {
  const char* dir = std::getenv("OVRA_BIN");
  if (!dir) throw std::runtime_error("OVRA_BIN is not set");
  return dir;
}

std::string test_file(const std::string& name) {
  const char* build = std::getenv("OVRA_BUILD");
  if (!build) throw std::runtime_error("OVRA_BUILD is not set");
  return std::string(build) + "/tests/" + name;
}

Temp_dir::Temp_dir(const std::string& hint) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("ovra-" + hint + "-XXXXXX")).string();
  // mkdtemp replaces the XXXXXX suffix in place, so pattern becomes the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = std::move(pattern);
}

Temp_dir::Temp_dir(Temp_dir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

Temp_dir& Temp_dir::operator=(Temp_dir&& other) noexcept {
  if (this != &other) {
    // Moving the current folder into gone means it is removed when gone leaves this scope.
    Temp_dir gone(std::move(*this));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

Temp_dir::~Temp_dir() {
  // A moved-from Temp_dir has an empty path and removes nothing, and removal errors are ignored so
  // the destructor never throws.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Scoped_umask::Scoped_umask(mode_t mask) : saved_(::umask(mask)) {}

Scoped_umask::~Scoped_umask() { ::umask(saved_); }

}  // namespace ovra::testing

// A library the tests load with LD_PRELOAD into a program under test, to stop it in the middle of
// its work on a folder as a kill or a logout would (what the system has cached stays), or to make
// some of its calls there fail. A change to the folder is one of these calls on an entry in it
// (or in a folder below it), or on an open file there: open, open64, openat or creat with a flag
// that writes or creates; write; fchmod; fchown; chmod; unlink or unlinkat; rename or renameat (counted by
// the entry renamed); link or linkat (counted by the existing entry); symlink (counted by the new
// link); and posix_spawn, the start of a command, wherever it runs.
//
//   OVRA_STOP_FOLDER  the folder whose changes count (an absolute path, without a final slash)
//   OVRA_STOP_AT      n: the program is killed (SIGKILL) just before its nth change there
//   OVRA_FAIL_CALL    "<call> <name>": the first change there that the report below would
//                     name with this text at its start fails with EPERM instead
//   OVRA_FAIL_EVERY   "<call> <name>", or several joined by "|": the same for every change
//                     that any of them starts, not only the first
//
// Before it stops or fails, the library writes "stopped before <call> <name>" or
// "failed <call> <name>" on standard error, the name relative to the folder. It works in the
// program's own process only: it takes its variables and LD_PRELOAD out of the environment that
// the program's commands inherit.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// What the environment asked for, and the changes counted so far.
struct Settings {
  std::string folder;
  long stop_at = 0;  // 0: never
  std::string fail_call;
  std::string fail_every;
  long changes = 0;
};

// Read on first use, whether the program's first call or the library's start comes first.
Settings& settings() {
  static Settings taken = [] {
    Settings read;
    if (const char* value = std::getenv("OVRA_STOP_FOLDER")) read.folder = value;
    if (const char* value = std::getenv("OVRA_STOP_AT")) read.stop_at = std::strtol(value, nullptr, 10);
    if (const char* value = std::getenv("OVRA_FAIL_CALL")) read.fail_call = value;
    if (const char* value = std::getenv("OVRA_FAIL_EVERY")) read.fail_every = value;
    for (const char* name :
         {"OVRA_STOP_FOLDER", "OVRA_STOP_AT", "OVRA_FAIL_CALL", "OVRA_FAIL_EVERY", "LD_PRELOAD"}) {
      ::unsetenv(name);
    }
    return read;
  }();
  return taken;
}

__attribute__((constructor)) void take_settings() { settings(); }

// The function that the program would have called without this library.
template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// What an open descriptor (or AT_FDCWD) names, as /proc shows it; empty when unknown.
std::string path_of(int fd) {
  char link[64];
  if (fd == AT_FDCWD) {
    std::snprintf(link, sizeof link, "/proc/self/cwd");
  } else {
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  }
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return {};
  return std::string(target, static_cast<size_t>(n));
}

// path, taken from the folder dirfd, as an absolute path.
std::string absolute(int dirfd, const char* path) {
  if (path == nullptr) return {};
  if (path[0] == '/') return path;
  return path_of(dirfd) + "/" + path;
}

// The name of absolute_path relative to the folder, or nothing when it lies outside.
bool in_folder(const std::string& absolute_path, std::string& name) {
  const std::string& folder = settings().folder;
  if (folder.empty() || absolute_path.size() <= folder.size() + 1) return false;
  if (absolute_path.compare(0, folder.size(), folder) != 0 || absolute_path[folder.size()] != '/')
    return false;
  name = absolute_path.substr(folder.size() + 1);
  return true;
}

void report(const std::string& line) {
  static const auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
  const std::string text = line + "\n";
  if (real_write(2, text.data(), text.size()) < 0) {
    // Nothing to do: the report is only for the test's failure messages.
  }
}

// Whether text starts with one of the starts joined by "|" in starts.
bool starts_with_any(std::string_view text, std::string_view starts) {
  while (!starts.empty()) {
    const auto bar = starts.find('|');
    const std::string_view start = starts.substr(0, bar);
    if (!start.empty() && text.starts_with(start)) return true;
    if (bar == std::string_view::npos) break;
    starts.remove_prefix(bar + 1);
  }
  return false;
}

// Counts a change by call on name; true when the call must fail instead of running. Does not
// return when the program must stop here.
bool change(const char* call, const std::string& name) {
  Settings& s = settings();
  const std::string named = std::string(call) + " " + name;
  if (++s.changes == s.stop_at) {
    report("stopped before " + named);
    ::kill(::getpid(), SIGKILL);
  }
  const bool first = !s.fail_call.empty() && named.starts_with(s.fail_call);
  if (first) s.fail_call.clear();
  if (!first && !starts_with_any(named, s.fail_every)) return false;
  report("failed " + named);
  errno = EPERM;
  return true;
}

// change() for a path, when it lies in the folder.
bool path_change(const char* call, int dirfd, const char* path) {
  std::string name;
  return in_folder(absolute(dirfd, path), name) && change(call, name);
}

// change() for an open file, when it lies in the folder.
bool file_change(const char* call, int fd) {
  std::string name;
  return in_folder(path_of(fd), name) && change(call, name);
}

bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

// The mode argument of an open call, present only with O_CREAT or O_TMPFILE.
mode_t mode_of(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  if (writes(flags) && path_change("open", AT_FDCWD, path)) return -1;
  return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

// On this platform the two are one call.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  if (writes(flags) && path_change("open", dirfd, path)) return -1;
  return next<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  if (path_change("open", AT_FDCWD, path)) return -1;
  return next<int (*)(const char*, mode_t)>("creat")(path, mode);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  if (file_change("write", fd)) return -1;
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, size);
}

int fchmod(int fd, mode_t mode) {
  if (file_change("fchmod", fd)) return -1;
  return next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
  if (file_change("fchown", fd)) return -1;
  return next<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

int chmod(const char* path, mode_t mode) {
  if (path_change("chmod", AT_FDCWD, path)) return -1;
  return next<int (*)(const char*, mode_t)>("chmod")(path, mode);
}

int unlink(const char* path) {
  if (path_change("unlink", AT_FDCWD, path)) return -1;
  return next<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  if (path_change("unlink", dirfd, path)) return -1;
  return next<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
}

int rename(const char* from, const char* to) {
  if (path_change("rename", AT_FDCWD, from)) return -1;
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int from_dirfd, const char* from, int to_dirfd, const char* to) {
  if (path_change("rename", from_dirfd, from)) return -1;
  return next<int (*)(int, const char*, int, const char*)>("renameat")(from_dirfd, from, to_dirfd, to);
}

int link(const char* from, const char* to) {
  if (path_change("link", AT_FDCWD, from)) return -1;
  return next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int from_dirfd, const char* from, int to_dirfd, const char* to, int flags) {
  if (path_change("link", from_dirfd, from)) return -1;
  return next<int (*)(int, const char*, int, const char*, int)>("linkat")(from_dirfd, from, to_dirfd, to,
                                                                          flags);
}

int symlink(const char* target, const char* path) {
  if (path_change("symlink", AT_FDCWD, path)) return -1;
  return next<int (*)(const char*, const char*)>("symlink")(target, path);
}

// A command that the program starts (the shell of a command line) counts as a change.
int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (!settings().folder.empty() && change("posix_spawn", path)) return EPERM;
  return next<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                      char* const[], char* const[])>("posix_spawn")(pid, path, actions, attributes, argv,
                                                                    envp);
}

}  // extern "C"

#pragma once
// Black-box tests: run a real program and collect what it wrote and its status.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ovra::testing {

struct Run_options {
  /// Variables to set (or, with no value, to remove) on top of this process's environment.
  std::map<std::string, std::optional<std::string>> env;
  /// When true, start from an empty environment instead of this process's.
  bool clear_env = false;
  /// Folder to start in; empty keeps the current one.
  std::string cwd;
  /// Bytes for standard input (closed after them); standard input is /dev/null when empty.
  std::string stdin_text;
  /// The program is killed after this many seconds.
  int timeout_seconds = 60;
};

struct Run_result {
  int status = -1;  ///< exit status, or 128 + signal number
  bool timed_out = false;
  std::string out;  ///< standard output
  std::string err;  ///< standard error
  /// The most resident memory, in KiB, of the program or of a child it waited
  /// for; it counts from the fork, so it is at least what this process held then.
  long peak_rss_kib = 0;
};

/// Runs argv[0] (searched on PATH when it holds no '/') with argv, waits and collects.
Run_result run(const std::vector<std::string>& argv, const Run_options& options = {});

/// The contents of a file; empty optional when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

/// Writes (truncating) a file, creating parent folders; throws on failure.
void write_file(const std::string& path, const std::string& content, int mode = 0644);

/// The names of the entries in folder, sorted.
std::vector<std::string> names_in(const std::string& folder);

/// mkdir -p.
void make_dirs(const std::string& path, int mode = 0755);

/// Folder holding the project's binaries (OVRA_BIN, set by the test runner).
std::string bin_dir();

/// A file beside the test programs: a program or a preloaded library that only tests use
/// (OVRA_BUILD, set by the test runner, then "tests/" and name).
std::string test_file(const std::string& name);

/// Whether this test runs in the test sandbox (sandbox.sh), where /mnt, /tmp and
/// /home are private: tests that build or remove the share's fixed paths check it first.
bool in_sandbox();

/// A fresh empty folder under the temporary folder (a tmpfs inside the test sandbox), removed with
/// all it holds when the object goes, whether its test passed or failed.
class Temp_dir {
 public:
  /// Makes the folder, named "ovra-<hint>-" and six random characters.
  explicit Temp_dir(const std::string& hint = "t");
  Temp_dir(Temp_dir&& other) noexcept;
  /// Removes the folder held, and takes other's.
  Temp_dir& operator=(Temp_dir&& other) noexcept;
  Temp_dir(const Temp_dir&) = delete;
  Temp_dir& operator=(const Temp_dir&) = delete;
  ~Temp_dir();

  /// The folder's absolute path.
  const std::string& path() const { return path_; }
  /// The path of name in the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Sets the process's file-creation mask for the life of the object, then puts back the one before.
class Scoped_umask {
 public:
  explicit Scoped_umask(mode_t mask);
  Scoped_umask(const Scoped_umask&) = delete;
  Scoped_umask& operator=(const Scoped_umask&) = delete;
  ~Scoped_umask();

 private:
  mode_t saved_;
};

}  // namespace ovra::testing

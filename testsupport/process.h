#pragma once
// Black-box tests: run a real program and collect what it wrote and its status.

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

/// A fresh empty folder under the temporary folder (a tmpfs inside the test sandbox).
std::string temp_dir(const std::string& hint = "t");

}  // namespace ovra::testing

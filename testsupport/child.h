#pragma once
// Running a piece of a test in a child process: for code that ends the process
// (a fatal structure error, a refused question) or changes it for good (its user).

#include <functional>
#include <string>

namespace ovra::testing {

struct Child_result {
  int status = -1;  ///< exit status, or 128 + signal number
  std::string out;  ///< standard output (and standard error too when merged)
  std::string err;  ///< standard error, unless merged
};

/// How the child's standard output and error are captured.
enum class Child_output { separate, merged };

/// Runs body in a forked child with its standard output and error captured, and
/// waits for it. The child ends with body's result after flushing its streams,
/// unless body ends it first.
Child_result run_in_child(const std::function<int()>& body, Child_output output = Child_output::separate);

}  // namespace ovra::testing

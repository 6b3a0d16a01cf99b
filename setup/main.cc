// The set-up program: start-up values first, then the window under its guard.

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "common/program.h"
#include "common/shell.h"
#include "common/standard_descriptors.h"
#include "setup/startup_values.h"
#include "setup/window.h"

namespace {

/// Runs the window; an error escaping it is announced, then left to the program's boundary.
void run_window(int& argc, char**& argv) {
  try {
    setup::main(argc, argv);
  } catch (const std::exception&) {
    const std::string line = "Uncaught exception: " + ovra::current_exception_printed() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ovra::open_standard_descriptors();
  // Under a file-size limit a write then fails with a message, instead of the window vanishing.
  ovra::ignore_in_this_program(SIGXFSZ);
  ovra::run_program([&] {
    // The start-up values belong to the program, not to the window: they are fixed before it exists.
    setup::fix_startup_values();
    run_window(argc, argv);
    return 0;
  });
}

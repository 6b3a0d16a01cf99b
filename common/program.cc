/*
 * Provides the output, exit and last-resort error reporting that each program's main uses.
 * run_program ties them together: it runs the body and passes the body's status to exit_program.
 * An escaping exception is instead turned into its printed form for die_uncaught.
 */
#include "common/program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "common/error.h"

namespace ovra {

void print(std::string_view text) {
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) throw sys_error(errno);
}

void flush_stdout() {
  if (std::fflush(stdout) != 0) throw sys_error(errno);
}

void exit_program(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

void die_uncaught(std::string_view printed_form) {
  std::fflush(stdout);
  std::string line = "Fatal error: exception ";
  line += printed_form;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // Skip atexit handlers and stdio's own flush, which could fail again on a
  // broken standard output.
  std::_Exit(2);
}

std::string current_exception_printed() {
  try {
    // Rethrowing the exception in flight lets the catch clauses pick its type. Error and bad_alloc
    // come before std::exception so that their own forms win.
    throw;
  } catch (const Error& error) {
    return error.printed();
  } catch (const std::bad_alloc&) {
    return "Out_of_memory";
  } catch (const std::exception& error) {
    return Failure(error.what()).printed();
  }
}

void run_program(const std::function<int()>& body) {
  int status;
  try {
    status = body();
  } catch (const std::exception&) {
    die_uncaught(current_exception_printed());
  }
  exit_program(status);
}

}  // namespace ovra

#pragma once
// What every program's main shares: its writes to standard output, its end,
// and the boundary that reports an error nothing else caught.

#include <functional>
#include <string>
#include <string_view>

namespace ovra {

/// Writes text on standard output (buffered). Throws Sys_error on failure.
void print(std::string_view text);

/// Flushes standard output. Throws Sys_error on failure.
void flush_stdout();

/// Ends the process with status, standard output and error flushed first.
[[noreturn]] void exit_program(int status);

/// The "Fatal error: exception %s" line for an error's printed form, on standard
/// error after standard output has been flushed; then ends with status 2.
[[noreturn]] void die_uncaught(std::string_view printed_form);

/// The printed form of the exception being handled (call inside a catch):
/// an Error's own, "Out_of_memory", or a Failure with what() for the others.
std::string current_exception_printed();

/// Runs body and ends the process with its status. An exception that escapes
/// body ends it through die_uncaught with the exception's printed form.
[[noreturn]] void run_program(const std::function<int()>& body);

}  // namespace ovra

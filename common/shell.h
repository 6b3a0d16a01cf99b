#pragma once
// Command lines for /bin/sh: quoting values into them, and running them.

#include <string>
#include <string_view>

namespace ovra {

/// The value with a backslash before each backslash, double quote, dollar sign
/// and back-quote, so that between double quotes the shell passes it on
/// unchanged, as one word. The caller writes the surrounding double quotes.
std::string shell_quote(std::string_view value);

/// Ignores signal in this program for good; the commands that run_shell starts
/// get its default action back.
void ignore_in_this_program(int signal);

/// Runs command_line through /bin/sh -c with this process's environment and
/// standard streams, and waits for it. The shell starts with the default action
/// of SIGINT, SIGQUIT and the signals given to ignore_in_this_program. Gives
/// its exit status (0 to 255), or 255 when it was ended by a signal. Throws
/// Sys_error (the command line, ": ", the system's text) when the shell cannot
/// be started or waited for.
int run_shell(const std::string& command_line);

}  // namespace ovra

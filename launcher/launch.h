#pragma once
// Starting the simulator in the launcher's place, and the messages shown when
// it cannot be started.

#include <string>
#include <string_view>

#include "common/error.h"
#include "launcher/launch_config.h"

namespace launcher {

/// The shell command line that shows, in an xmessage window, that the
/// simulator named display_name is not there.
std::string unavailable_command(std::string_view display_name);

/// The shell command line that shows a failed start in an xmessage window:
/// "Exception : " and the error's printed form, as one quoted argument.
std::string exec_failure_command(const ovra::Unix_error& error);

/// The error's bare printed form: "Unix.Unix_error(N, \"call\", \"argument\")",
/// N the code's position in the known-code list or "_", the texts not escaped.
std::string bare_printed(const ovra::Unix_error& error);

/// Replaces the process with the configured simulator, handing it argv (the
/// launcher's own, null-terminated) and the environment unchanged. Returns the
/// exit status only when the simulator is absent or, with guarded_launch, fails
/// to start; with bare_launch a failed start ends the process with status 2.
/// Throws Sys_error when the shell for a message cannot be started.
int launch(const Launch_config& config, char* const argv[]);

}  // namespace launcher

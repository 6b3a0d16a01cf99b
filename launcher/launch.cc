/*
 * Replaces the launcher with the configured simulator through execv. When the simulator is absent,
 * or fails to start under guarded_launch, it runs a shell command that shows an xmessage window;
 * under bare_launch a failed start ends the process with the bare error line.
 */
#include "launcher/launch.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "common/error_codes.h"
#include "common/path_exists.h"
#include "common/program.h"
#include "common/shell.h"

namespace launcher {

std::string unavailable_command(std::string_view display_name) {
  // The configuration's own text for the shell: the name goes in unquoted.
  std::string command = "xmessage \"\n   Erreur : ";
  command += display_name;
  command += " ne semble pas disponible !   \n\n\"";
  return command;
}

std::string exec_failure_command(const ovra::Unix_error& error) {
  return "xmessage \"Exception : " + ovra::shell_quote(error.printed()) + "\"";
}

std::string bare_printed(const ovra::Unix_error& error) {
  std::optional<int> position = ovra::error_code_position(error.code());
  std::string printed = "Unix.Unix_error(";
  // "_" stands where the code has no position in the known-code list.
  printed += position ? std::to_string(*position) : "_";
  printed += ", \"" + error.call() + "\", \"" + error.argument() + "\")";
  return printed;
}

int launch(const Launch_config& config, char* const argv[]) {
  if (!ovra::path_exists(config.simulator_path)) {
    // The window's own status (xmessage missing, no display) changes nothing.
    ovra::run_shell(unavailable_command(config.display_name));
    return 0;
  }
  // execv returns only on failure, so errno read right after it gives the cause.
  execv(config.simulator_path.c_str(), argv);
  const int code = errno;
  const ovra::Unix_error error(code, "execv", config.simulator_path);
  if (config.variant == Variant::bare_launch) ovra::die_uncaught(bare_printed(error));
  ovra::run_shell(exec_failure_command(error));
  return 0;
}

}  // namespace launcher

#pragma once
// The first-year compile: from OVRAMAKE_SOURCE to the gnatmake command, its log
// line and its status.

#include <string>
#include <string_view>
#include <vector>

#include "driver/catalogue.h"
#include "driver/ovramake.h"
#include "driver/student_log.h"

namespace ovramake {

/// The folder and the file name of a source path, by the POSIX dirname and
/// basename rules (trailing slashes ignored; "" gives "." and ".").
struct Source_path {
  std::string dir;
  std::string name;
};

/// Splits path into its folder and file name.
Source_path split_source_path(std::string_view path);

/// The executable gnatmake writes: source_name less its last four bytes, then "-exe".
std::string exe_name_of(std::string_view source_name);

/// Returns when acteur (lower-cased) is acceptable. For a misspelling of Pelko's
/// package name ("pelko_text_io", "pelko_text") writes its line on standard
/// error and ends the process with status 1.
void check_acteur(const std::string& source_name, const std::string& acteur);

/// The gnatmake command line: the two names quoted for the shell, the flags
/// script between back-quotes, then the link switches as shell text.
std::string compile_command(std::string_view exe_name, std::string_view source_name,
                            std::string_view link_switches);

/// `ada1a`: builds the program that OVRAMAKE_SOURCE names and ends the process
/// with the compiler's status (1 for the driver's own errors, 99 when the
/// compile cannot be run).
[[noreturn]] void ada1a(const Run_facts& facts, Student_log& log);

}  // namespace ovramake

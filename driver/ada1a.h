#pragma once
// The first-year compile: from OVRAMAKE_SOURCE to the gnatmake command, its log
// line and its status.

#include <string>
#include <string_view>
#include <vector>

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

/// Folder paths, each held once, in the order they were first added.
class Folder_set {
 public:
  Folder_set() { folders_.reserve(100); }
  /// Adds folder unless the set already holds it (compared byte for byte).
  void add(const std::string& folder);
  /// The folders, in the order they were first added.
  const std::vector<std::string>& folders() const { return folders_; }

 private:
  std::vector<std::string> folders_;
};

/// The include folders of acteur: its package_table row, else the row of the key
/// its alias_table row names, else default_dirs.
const std::vector<std::string>& acteur_dirs(const std::string& acteur);

/// Adds the include folders of acteur to set.
void add_acteur_dirs(Folder_set& set, const std::string& acteur);

/// so_far, then a blank and acteur's link_table text when acteur itself has a row.
std::string add_link_switches(std::string so_far, const std::string& acteur);

/// Every folder of set, each followed by ':'; "" for an empty set.
std::string include_path(const Folder_set& set);

/// The gnatmake command line: the two names quoted for the shell, the flags
/// script between back-quotes, then the link switches as shell text.
std::string compile_command(std::string_view exe_name, std::string_view source_name,
                            std::string_view link_switches);

/// `ada1a`: builds the program that OVRAMAKE_SOURCE names and ends the process
/// with the compiler's status (1 for the driver's own errors, 99 when the
/// compile cannot be run).
[[noreturn]] void ada1a(const Run_facts& facts, Student_log& log);

}  // namespace ovramake

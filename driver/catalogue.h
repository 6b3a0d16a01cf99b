#pragma once
// The course-package catalogue: the course libraries' include folders, the
// tables that map the packages named in with clauses to them, and the lookups
// that the compile makes in those tables.

#include <string>
#include <vector>

#include "driver/config.h"

namespace ovramake::config {

/// The course libraries' include folders: sources_root and the library's folder
/// name, no trailing slash. Pelko is the course's graphics library.
extern const std::string pelko_dir, zoravia_dir, tavrel_dir, mesquel_dir, wenklego_dir, imagio_dir,
    tortue_dir, sonor_dir, clavier_dir, chrono_dir, tableaux_dir;

/// A package key (lower case) and the include folders of its library.
struct Package_row {
  std::string key;
  std::vector<std::string> folders;
};

/// A package name as written in with clauses (lower case) and its package key.
struct Alias_row {
  std::string name;
  std::string key;
};

/// A package key and the shell text added to the compile command for it.
struct Link_row {
  std::string key;
  std::string switches;
};

/// Package key to include folders, 12 rows; keys are unique.
extern const std::vector<Package_row> package_table;

/// The folders of a package that neither table knows: the Pelko folder alone.
extern const std::vector<std::string> default_dirs;

/// Package key to extra gnatmake words (shell text that quotes its own path), 1 row.
extern const std::vector<Link_row> link_table;

/// Package name to package key, 41 rows; every key is a key of package_table.
extern const std::vector<Alias_row> alias_table;

}  // namespace ovramake::config

namespace ovramake {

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

}  // namespace ovramake

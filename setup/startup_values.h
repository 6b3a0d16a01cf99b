#pragma once
// The fixed paths and values that the set-up steps share, computed once when
// the program starts, before the window exists.

#include <optional>
#include <string>
#include <vector>

namespace setup {

/// The environment that the start-up values depend on.
struct Startup_environment {
  /// HOME, or nothing when it is unset.
  std::optional<std::string> home;
  /// Whether KRB5CCNAME is set, whatever its value.
  bool krb5ccname_set = false;
};

/// The start-up values, in the order in which they are computed.
struct Startup_values {
  int version = 0;             ///< 17 with KRB5CCNAME set, else 10000.
  std::string homedir;         ///< HOME, or "~".
  std::string emacs;           ///< homedir + "/.emacs".
  std::string infos;           ///< homedir + "/.xdataz", the identity file.
  std::string share_mount;     ///< "/mnt/partoc".
  std::string course_dir;      ///< "/mnt/partoc/1ere Annee/ADA/".
  std::string emacsdir;        ///< course_dir + "Emacs/".
  std::string emacscopie;      ///< emacs + "-copie", the backup.
  std::string desktop;         ///< homedir + "/Bureau", else "/Desktop", else homedir.
  std::string partoc_link;     ///< desktop + "/partoc".
  std::string launcher;        ///< desktop + "/start-exam".
  std::string basic_launcher;  ///< The exam launcher in the repository, copied from the exam-tool values.
  std::string start_keyword;   ///< "ada-ovra-start".
  std::string end_keyword;     ///< "ada-ovra-end".
  std::string startcom;        ///< The start marker line, with the version between angle brackets.
  std::string endcom;          ///< The end marker line.
  std::string regstart;        ///< Text whose presence makes a start line.
  std::string regend;          ///< Text whose presence makes an end line.
  std::vector<std::string> groupes;  ///< The 17 group codes that the group question offers.
};

/// The environment of this process.
Startup_environment process_environment();

/// Computes every start-up value from env, probing the desktop folders on disk.
Startup_values compute_startup_values(const Startup_environment& env);

/// Computes the values of this run from the process environment, once: the
/// program calls it at its start, before the window exists.
void fix_startup_values();

/// The values of this run; computed from the process environment on first use.
const Startup_values& startup_values();

/// Replaces the values of this run (tests use it to aim the steps at another home).
void set_startup_values(Startup_values values);

}  // namespace setup

/*
 * Builds the shared start-up paths and texts from HOME, KRB5CCNAME and the desktop folders on
 * disk, and keeps one copy of them for the run. startup_values computes that copy from the process
 * environment on its first call and returns it afterwards. set_startup_values replaces it, and
 * fix_startup_values only forces the first computation.
 */
#include "setup/startup_values.h"

#include <cstdlib>

#include "common/path_exists.h"
#include "setup/exam_config.h"

namespace setup {
namespace {

// A function-local static, so the one stored copy is created on first use and shared by
// startup_values and set_startup_values.
std::optional<Startup_values>& current_values() {
  static std::optional<Startup_values> values;
  return values;
}

}  // namespace

Startup_environment process_environment() {
  Startup_environment env;
  if (const char* home = std::getenv("HOME")) env.home = home;
  env.krb5ccname_set = std::getenv("KRB5CCNAME") != nullptr;
  return env;
}

Startup_values compute_startup_values(const Startup_environment& env) {
  Startup_values v;
  v.version = env.krb5ccname_set ? 17 : 10000;
  // A literal "~" that nothing expands. An empty HOME gives "", which puts the home's files at the
  // root, as "/.emacs".
  v.homedir = env.home.value_or("~");
  v.emacs = v.homedir + "/.emacs";
  v.infos = v.homedir + "/.xdataz";
  v.share_mount = "/mnt/partoc";
  v.course_dir = "/mnt/partoc/1ere Annee/ADA/";
  v.emacsdir = v.course_dir + "Emacs/";
  v.emacscopie = v.emacs + "-copie";
  // Bureau is probed first, so with both folders present the desktop is homedir + "/Bureau".
  if (ovra::path_exists(v.homedir + "/Bureau")) {
    v.desktop = v.homedir + "/Bureau";
  } else if (ovra::path_exists(v.homedir + "/Desktop")) {
    v.desktop = v.homedir + "/Desktop";
  } else {
    v.desktop = v.homedir;
  }
  v.partoc_link = v.desktop + "/partoc";
  v.launcher = v.desktop + "/start-exam";
  v.basic_launcher = exam_config::config().basic_launcher;
  v.start_keyword = "ada-ovra-start";
  v.end_keyword = "ada-ovra-end";
  // With version 17 this gives ";; ada-ovra-start <17> NE PAS ENLEVER CETTE LIGNE".
  v.startcom = ";; " + v.start_keyword + " <" + std::to_string(v.version) + "> NE PAS ENLEVER CETTE LIGNE";
  v.endcom = ";; " + v.end_keyword + " NE PAS ENLEVER CETTE LIGNE";
  // The keywords hold no pattern characters, so ".*keyword.*" matched from a
  // line's start is the same as the keyword standing anywhere in the line.
  v.regstart = v.start_keyword;
  v.regend = v.end_keyword;
  v.groupes = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "M", "S", "Z", "YRT", "N", "QOP"};
  return v;
}

void fix_startup_values() { startup_values(); }

const Startup_values& startup_values() {
  auto& values = current_values();
  // Computed only once, so environment changes after the first call or after set_startup_values
  // are never seen.
  if (!values) values = compute_startup_values(process_environment());
  return *values;
}

void set_startup_values(Startup_values values) { current_values() = std::move(values); }

}  // namespace setup

/*
 * Drives one compile request from the environment. It reads OVRAMAKE_SOURCE and OVRAMAKE_VERIFS,
 * moves into the source's folder and scans the source for its acteurs. From their lower-cased
 * names it derives the include path, exported in two variables, and the link switches. It then
 * logs the request, echoes the command and include path, and runs gnatmake through the shell.
 * Finally it logs OK or the error status and ends the process with that status; the other failure
 * paths end the process too.
 */
#include "driver/ada1a.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/ascii.h"
#include "common/error.h"
#include "common/program.h"
#include "common/shell.h"
#include "driver/config.h"
#include "driver/parse.h"

namespace ovramake {
namespace {

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += separator;
    joined += items[i];
  }
  return joined;
}

// Fields are joined with '#' and end with one: stamp 5, date d, groupe g, login l and uid 7 give
// "5#d#g#l#7#".
std::string log_prefix(const Run_facts& facts) {
  return std::to_string(facts.stamp) + "#" + facts.date + "#" + facts.groupe + "#" + facts.login + "#" +
         std::to_string(facts.uid) + "#";
}

/// The current folder for the log line. Throws ovra::Sys_error with the system's
/// message alone, which nothing catches.
std::string current_folder() {
  char path[4096];
  if (!::getcwd(path, sizeof path)) throw ovra::sys_error(errno);
  return path;
}

void set_variable(const char* name, const std::string& value) {
  // A setenv failure is reported as ENOMEM from putenv, naming the variable.
  if (::setenv(name, value.c_str(), 1) != 0) throw ovra::Unix_error(ENOMEM, "putenv", name);
}

long long source_size(const std::string& source_name) {
  struct stat status;
  if (::stat(source_name.c_str(), &status) != 0) return -1;
  return status.st_size;
}

[[noreturn]] void invocation_error(Student_log& log) {
  log.dlog("*** OVRAMAKE version " + std::string(config::version()));
  log.dlog("*** Erreur d'invocation de OVRAMAKE.");
  log.dlog("*** La variable d'environnement OVRAMAKE_SOURCE n'est pas definie.");
  ovra::exit_program(1);
}

}  // namespace

Source_path split_source_path(std::string_view path) {
  // Trailing slashes are not part of the last component.
  size_t end = path.find_last_not_of('/');
  // The path is only slashes or empty: "" gives "." twice, and any run of slashes gives "/" twice.
  if (end == std::string_view::npos) {
    if (path.empty()) return {".", "."};
    return {"/", "/"};
  }
  std::string_view trimmed = path.substr(0, end + 1);
  size_t slash = trimmed.rfind('/');
  std::string name(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
  if (slash == std::string_view::npos) return {".", name};
  // Slashes before the last component are dropped, so "/a/b//m.adb" gives "/a/b". When only
  // slashes precede it, as in "//m.adb", the folder is "/".
  size_t dir_end = trimmed.find_last_not_of('/', slash);
  if (dir_end == std::string_view::npos) return {"/", name};
  return {std::string(trimmed.substr(0, dir_end + 1)), name};
}

std::string exe_name_of(std::string_view source_name) {
  // Callers have already checked the .adb suffix, so the last four bytes are that suffix:
  // "mission1.adb" gives "mission1-exe".
  return std::string(source_name.substr(0, source_name.size() - 4)) + "-exe";
}

void check_acteur(const std::string& source_name, const std::string& acteur) {
  if (acteur != "pelko_text_io" && acteur != "pelko_text") return;
  std::fprintf(stderr,
               "%s:1:1: Vous avez mal ecrit le nom de l'acteur Pelko. Verifier l'ecriture exacte dans le "
               "poly. \n",
               source_name.c_str());
  ovra::exit_program(1);
}

std::string compile_command(std::string_view exe_name, std::string_view source_name,
                            std::string_view link_switches) {
  // Only the two names are quoted. The flags script runs by command substitution, and the link
  // switches stay shell text, so the shell splits their words.
  return "gnatmake -o \"" + ovra::shell_quote(exe_name) + "\" \"" + ovra::shell_quote(source_name) + "\" `" +
         std::string(config::flags_script) + "` " + std::string(link_switches) + " -largs -no-pie";
}

void ada1a(const Run_facts& facts, Student_log& log) {
  const std::string prefix = log_prefix(facts);

  const char* source = std::getenv("OVRAMAKE_SOURCE");
  if (!source) invocation_error(log);

  // The scan reads this flag, so it must be set before it runs.
  const char* verifs = std::getenv("OVRAMAKE_VERIFS");
  // Only the exact value "1" turns the checks on.
  config::verifs = verifs && std::string_view(verifs) == "1";

  const Source_path path = split_source_path(source);
  // The scan, stat, the compile and the logged folder all resolve relative names against this
  // folder.
  if (::chdir(path.dir.c_str()) != 0) {
    log.dlog("Erreur avec la commande cd " + path.dir);
    ovra::exit_program(1);
  }

  const std::string& source_name = path.name;
  if (!source_name.ends_with(".adb")) {
    log.dlog("*** Erreur : Le nom du fichier source '" + source_name + "' devrait se terminer par .adb");
    ovra::exit_program(1);
  }
  const std::string exe_name = exe_name_of(source_name);

  std::vector<std::string> acteurs;
  try {
    // A scan that cannot read the source only prints a warning; the compile goes on with no
    // acteurs.
    acteurs = find_acteurs(source_name);
  } catch (const ovra::Sys_error& error) {
    ovra::print("[ovramake warning]: " + error.printed() + "\n");
    ovra::flush_stdout();
  }

  std::vector<std::string> acteur_list;
  for (const std::string& acteur : acteurs) acteur_list.push_back(ovra::lower_ascii(acteur));

  // Every name is checked before any folder is added, so a misspelling ends the process before
  // anything is exported or logged.
  for (const std::string& acteur : acteur_list) check_acteur(source_name, acteur);

  Folder_set folder_set;
  for (const std::string& acteur : acteur_list) add_acteur_dirs(folder_set, acteur);
  const std::string include = include_path(folder_set);

  set_variable("ADA_INCLUDE_PATH", include);
  set_variable("ADA_OBJECTS_PATH", include);

  std::string link_switches;
  // The switches pass through each call, which takes the text so far by value and gives back the
  // new text.
  for (const std::string& acteur : acteur_list)
    link_switches = add_link_switches(std::move(link_switches), acteur);

  const long long size = source_size(source_name);
  const std::string command = compile_command(exe_name, source_name, link_switches);

  // current_folder is read after the chdir, so the log shows the source's own folder.
  log.log(prefix + " compile " + current_folder() + "/" + source_name + " (" + std::to_string(size) +
          " bytes) " + join(acteur_list, ", ") + " .. ");

  ovra::print("[ovramake] " + command + "\n");
  ovra::flush_stdout();
  ovra::print("[ovramake] ADA_INCLUDE_PATH = " + include + "\n");
  ovra::flush_stdout();

  int status;
  try {
    status = ovra::run_shell(command);
  } catch (const ovra::Sys_error& error) {
    // A shell that cannot be started or waited for is passed to vrai_pb with the marker "_ARGH_",
    // and the process ends with 99.
    vrai_pb(error, "_ARGH_");
    ovra::exit_program(99);
  }

  log.log(status == 0 ? std::string("  *OK*\n") : "  *ERREUR* " + std::to_string(status) + "\n");
  ovra::exit_program(status);
}

}  // namespace ovramake

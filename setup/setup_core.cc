#include "setup/setup_core.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/file_descriptor.h"
#include "common/path_exists.h"
#include "common/shell.h"
#include "common/write_all.h"
#include "setup/abort.h"
#include "setup/backup.h"
#include "setup/emacs_block.h"
#include "setup/startup_values.h"

namespace setup {
namespace {

/// The five answers of the year question, first year first; the other answer gives year 0.
const std::vector<std::string>& annees() {
  static const std::vector<std::string> answers = {
      "1ère année -- KORV 1",
      "2ème année -- KORV 2 (Brum, ZEPHO, Qwil, Lumbe)",
      "3ème année -- KORV 3 (Brum, ZEPHO, Qwil, Lumbe)",
      "4ème année (spécialités)",
      "5ème année (spécialités)",
  };
  return answers;
}

/// Writes the identity file at path, "%d\n%s\n" with year and group_code,
/// ignoring every error: the driver reads whatever it finds there.
void write_identity_file(const std::string& path, int year, const std::string& group_code) {
  ovra::File_descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.valid()) return;
  try {
    ovra::write_all(file.get(), std::to_string(year) + "\n" + group_code + "\n");
  } catch (const ovra::Sys_error&) {
    return;
  }
  file.close();
}

/// Reads every line of the start-up file; throws ovra::Sys_error.
Lines_last_first read_start_up_file(const std::string& path) {
  ovra::File_descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) throw ovra::sys_error(path, errno);
  return read_lines(file.get());
}

/// Replaces the marked block of the existing start-up file, keeping the old file as the backup.
void update_start_up_file(const ui_callbacks& ui, const Startup_values& v, int year) {
  ui.print("trouvé.\n");
  ui.print("Lecture du fichier " + v.emacs + " ");
  Lines_last_first lines;
  try {
    lines = read_start_up_file(v.emacs);
  } catch (const ovra::Sys_error& error) {
    ui.error("La lecture du fichier " + v.emacs + " a échoué :\n" + error.message() + "\n\n");
    abort(ui);
  }
  ui.ok();

  ui.print("Mise à jour du bloc Ada-OVRA ");
  Line_buffer kept;
  try {
    kept = remove_block(false, {}, std::move(lines));
  } catch (const ovra::Failure& failure) {
    ui.error("Failure : " + failure.message() + "\n\n");
    abort(ui);
  }
  ui.ok();

  ui.print("Création de " + v.emacscopie);
  keep_backup(ui, v.emacs, v.emacscopie);
  ui.ok();

  ui.print("Écriture de " + v.emacs);
  const Line_buffer blocks[] = {std::move(kept), Line_buffer(bloc(year))};
  // The backup holds what .emacs was: the new file replaces the entry, a link included.
  create(ui, v.emacs, blocks, Other_entry::replaced);
  ui.ok();
}

/// Puts the link to the share on the desktop; false when the shell could not run.
bool make_desktop_link(const ui_callbacks& ui, const Startup_values& v) {
  if (ovra::path_exists(v.partoc_link)) {
    ui.print("Lien partoc déjà présent.");
    ui.ok();
    return true;
  }
  ui.print("Lien partoc sur le bureau.");
  try {
    // ln's status is not examined: a refused link still counts as done.
    ovra::run_shell("ln -s \"" + ovra::shell_quote(v.share_mount) + "\" \"" +
                    ovra::shell_quote(v.partoc_link) + "\"");
    ui.ok();
  } catch (const ovra::Error& error) {
    ui.error("Pas de lien sur le bureau :\n" + error.printed() + "\n\n");
    return false;
  }
  return true;
}

}  // namespace

void setup_core(const ui_callbacks& ui) {
  const Startup_values& v = startup_values();

  const int year =
      ui.ask("Bonjour, indiquez votre année à l'OVRA :", "Je ne suis pas élève de l'OVRA", annees()) + 1;
  std::string group_code;
  if (year == 1) {
    const int index = ui.ask("Indiquez votre groupe :", "Mon groupe n'est pas listé", v.groupes);
    if (index >= 0 && static_cast<std::size_t>(index) < v.groupes.size()) group_code = v.groupes[index];
  }

  write_identity_file(v.infos, year, group_code);

  ui.print("Recherche du fichier " + v.emacs + " ... ");
  if (ovra::path_exists(v.emacs)) {
    update_start_up_file(ui, v, year);
  } else {
    ui.print("absent.\n");
    ui.print("Création");
    // Nothing to keep: a link to nothing at .emacs is written through, making the file it names.
    create(ui, v.emacs, {bloc(year)}, Other_entry::written_through);
    ui.ok();
  }

  if (make_desktop_link(ui, v)) {
    ui.print("\nL'installation est réussie, vous pouvez fermer cette fenêtre.\n");
    ui.ok();
  } else {
    ui.print("\nL'installation est réussie pour l'essentiel.\n");
    ui.print("Vous pouvez éventuellement signaler le problème ci-dessus.\n");
    ui.print("(Fermez cette fenêtre.)\n");
  }
}

}  // namespace setup

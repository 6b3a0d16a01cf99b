/*
 * Resolves package names read from with clauses into include folders and extra compile text.
 * Folder strings are built at start-up from sources_root and held in package_table, alias_table
 * and link_table. acteur_dirs tries package_table, then alias_table, then falls back to the Pelko
 * folder alone. Callers gather the result into a Folder_set with add_acteur_dirs, join it with
 * include_path and append link text with add_link_switches.
 */
#include "driver/catalogue.h"

#include <algorithm>

namespace ovramake::config {
namespace {

// Appends folder_name directly after sources_root and adds no separator between them.
std::string library_dir(std::string_view folder_name) {
  std::string dir(sources_root);
  dir += folder_name;
  return dir;
}

}  // namespace

// The tables below copy these strings. That works because these are defined earlier in this file,
// and so are initialised first.
const std::string pelko_dir = library_dir("Pelko");
const std::string zoravia_dir = library_dir("Zoravia");
const std::string tavrel_dir = library_dir("Tavrel");
const std::string mesquel_dir = library_dir("Mesquel");
const std::string wenklego_dir = library_dir("WenkLego");
const std::string imagio_dir = library_dir("Imagio");
const std::string tortue_dir = library_dir("Tortue");
const std::string sonor_dir = library_dir("Sonor");
const std::string clavier_dir = library_dir("Clavier");
const std::string chrono_dir = library_dir("Chrono");
const std::string tableaux_dir = library_dir("Tableaux");

// The course's libraries. Each library lists its own folder before Pelko's, which
// they all build on; "dessin" has no folder of its own.
const std::vector<Package_row> package_table = {
    {"pelko", {pelko_dir}},
    {"zoravia", {zoravia_dir, pelko_dir}},
    {"tavrel", {tavrel_dir, pelko_dir}},
    {"mesquel", {mesquel_dir, pelko_dir}},
    {"wenklego", {wenklego_dir, pelko_dir}},
    {"imagio", {imagio_dir, pelko_dir}},
    {"tortue", {tortue_dir, pelko_dir}},
    {"sonor", {sonor_dir, pelko_dir}},
    {"clavier", {clavier_dir, pelko_dir}},
    {"chrono", {chrono_dir, pelko_dir}},
    {"tableaux", {tableaux_dir, pelko_dir}},
    {"dessin", {pelko_dir}},
};

// The fallback of acteur_dirs for any unknown name, including "" and names in another case such as
// "Zoravia".
const std::vector<std::string> default_dirs = {pelko_dir};

// Matched on the package key alone, never through alias_table, so "imagio_jpeg" adds nothing. The
// text quotes the folder because the path can contain blanks.
const std::vector<Link_row> link_table = {
    {"imagio", "-ljpeg \"" + imagio_dir + "/imagio_jpeg.o\""},
};

// The first five rows name keys of package_table, which is searched first, so
// they never take effect.
const std::vector<Alias_row> alias_table = {
    {"pelko", "pelko"},
    {"zoravia", "zoravia"},
    {"tavrel", "tavrel"},
    {"mesquel", "mesquel"},
    {"imagio", "imagio"},
    {"pelko_texte", "pelko"},
    {"pelko_dessin", "pelko"},
    {"pelko_couleurs", "pelko"},
    {"pelko_fenetre", "pelko"},
    {"pelko_souris", "pelko"},
    {"pelko_plan", "pelko"},
    {"zoravia_vol", "zoravia"},
    {"zoravia_carte", "zoravia"},
    {"zoravia_commandes", "zoravia"},
    {"zoravia_meteo", "zoravia"},
    {"tavrel_robot", "tavrel"},
    {"tavrel_capteurs", "tavrel"},
    {"tavrel_moteurs", "tavrel"},
    {"mesquel_robot", "mesquel"},
    {"mesquel_labyrinthe", "mesquel"},
    {"mesquel_capteurs", "mesquel"},
    {"wenk", "wenklego"},
    {"wenk_briques", "wenklego"},
    {"wenk_moteurs", "wenklego"},
    {"wenk_capteurs", "wenklego"},
    {"imagio_jpeg", "imagio"},
    {"imagio_pixels", "imagio"},
    {"imagio_filtres", "imagio"},
    {"tortue_dessin", "tortue"},
    {"tortue_mouvements", "tortue"},
    {"sonor_notes", "sonor"},
    {"sonor_melodies", "sonor"},
    {"clavier_touches", "clavier"},
    {"clavier_saisie", "clavier"},
    {"chrono_mesure", "chrono"},
    {"chrono_attente", "chrono"},
    {"tableaux_tri", "tableaux"},
    {"tableaux_affichage", "tableaux"},
    {"figures", "dessin"},
    {"geometrie", "dessin"},
    {"formes", "dessin"},
};

}  // namespace ovramake::config

namespace ovramake {

// A linear search keeps each folder at its first position. Adding zoravia_dir, pelko_dir,
// zoravia_dir, tavrel_dir holds three folders, in that order.
void Folder_set::add(const std::string& folder) {
  if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) folders_.push_back(folder);
}

// Matching is exact and case-sensitive. The reference points into a namespace-scope table and
// stays valid for the program's life. Example: "wenk_moteurs" has no package row, its alias names
// "wenklego", and that row gives the WenkLego folder then Pelko's.
const std::vector<std::string>& acteur_dirs(const std::string& acteur) {
  auto package_row = [](const std::string& key) {
    return std::find_if(config::package_table.begin(), config::package_table.end(),
                        [&](const config::Package_row& row) { return row.key == key; });
  };
  if (auto own = package_row(acteur); own != config::package_table.end()) return own->folders;
  auto alias = std::find_if(config::alias_table.begin(), config::alias_table.end(),
                            [&](const config::Alias_row& row) { return row.name == acteur; });
  if (alias != config::alias_table.end()) {
    if (auto target = package_row(alias->key); target != config::package_table.end()) return target->folders;
  }
  return config::default_dirs;
}

void add_acteur_dirs(Folder_set& set, const std::string& acteur) {
  for (const std::string& folder : acteur_dirs(acteur)) set.add(folder);
}

// Nothing is deduplicated: adding "imagio" twice appends its text twice.
std::string add_link_switches(std::string so_far, const std::string& acteur) {
  auto row = std::find_if(config::link_table.begin(), config::link_table.end(),
                          [&](const config::Link_row& r) { return r.key == acteur; });
  if (row != config::link_table.end()) so_far += " " + row->switches;
  return so_far;
}

// The colon follows every folder, the last included, so two folders give "A:B:".
std::string include_path(const Folder_set& set) {
  std::string path;
  for (const std::string& folder : set.folders()) path += folder + ":";
  return path;
}

}  // namespace ovramake

#include "driver/config.h"

namespace ovramake::config {
namespace {

std::string library_dir(std::string_view folder_name) {
  std::string dir(sources_root);
  dir += folder_name;
  return dir;
}

}  // namespace

bool verifs = true;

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

const std::vector<std::string> default_dirs = {pelko_dir};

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

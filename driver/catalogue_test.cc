/*
 * Tests the catalogue's table shapes and its three lookups. Folders come from a package's own row,
 * an alias or the default; the include path is built from a Folder_set; link text is added under a
 * package's own key only.
 */
#include "driver/catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace ovramake {
namespace {

TEST(Catalogue, HasTheShapeTheLookupsNeed) {
  EXPECT_EQ(config::package_table.size(), 12u);
  EXPECT_EQ(config::alias_table.size(), 41u);
  EXPECT_EQ(config::link_table.size(), 1u);
  std::set<std::string> keys;
  for (const auto& row : config::package_table) {
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    // Every row ends with the Pelko folder, which each library builds on.
    EXPECT_EQ(row.folders.back(), config::pelko_dir) << row.key;
  }
  for (const auto& row : config::alias_table) EXPECT_TRUE(keys.count(row.key)) << row.name;
  EXPECT_EQ(config::pelko_dir, "/mnt/partoc/1ere Annee/ADA/Sources/Pelko");
  EXPECT_EQ(config::default_dirs, std::vector<std::string>{config::pelko_dir});
}

TEST(ActeurDirs, OwnRowThenAliasThenDefault) {
  const std::string pelko = config::pelko_dir;
  struct Case {
    std::string acteur;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {"pelko", {pelko}},
      {"zoravia", {config::zoravia_dir, pelko}},
      {"imagio", {config::imagio_dir, pelko}},
      {"wenk_moteurs", {config::wenklego_dir, pelko}},
      {"tableaux_tri", {config::tableaux_dir, pelko}},
      {"figures", {pelko}},
      {"ada", {pelko}},
      {"Zoravia", {pelko}},
      {"", {pelko}},
  };
  // "Zoravia" and "" fall to the default because matching is exact and case-sensitive. "figures"
  // reaches dessin's row, which holds Pelko's folder alone.
  for (const Case& c : cases) EXPECT_EQ(acteur_dirs(c.acteur), c.folders) << c.acteur;
}

TEST(IncludePath, HoldsEachFolderOnceEachFollowedByAColon) {
  Folder_set set;
  EXPECT_EQ(include_path(set), "");
  for (const char* acteur : {"zoravia", "pelko", "zoravia_vol", "ada", "tavrel"})
    add_acteur_dirs(set, acteur);
  EXPECT_EQ(include_path(set),
            config::zoravia_dir + ":" + config::pelko_dir + ":" + config::tavrel_dir + ":");
}

TEST(LinkSwitches, OnlyUnderTheActeursOwnName) {
  const std::string imagio = " -ljpeg \"/mnt/partoc/1ere Annee/ADA/Sources/Imagio/imagio_jpeg.o\"";
  EXPECT_EQ(add_link_switches("", "imagio"), imagio);
  EXPECT_EQ(add_link_switches("", "imagio_jpeg"), "");
  // Each call appends again: the text is never deduplicated.
  EXPECT_EQ(add_link_switches(add_link_switches("", "imagio"), "imagio"), imagio + imagio);
  EXPECT_EQ(add_link_switches("x", "pelko"), "x");
}

}  // namespace
}  // namespace ovramake

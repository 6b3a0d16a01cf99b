/*
 * Tests the start-up values by calling compute_startup_values with environments built by hand, so
 * each result depends only on the given home and on what lies under it on disk.
 * process_environment is tested against the real variables, with HOME put back afterwards. The
 * desktop cases each build one folder layout in a fresh temporary home. The last test checks that
 * a reference taken from startup_values follows set_startup_values.
 */
#include "setup/startup_values.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "common/path_exists.h"
#include "setup/exam_config.h"
#include "testsupport/process.h"

namespace setup {
namespace {

using ovra::testing::make_dirs;
using ovra::testing::Temp_dir;
using ovra::testing::write_file;

// The roots and the system's own texts are literal; every other value is a
// relation to them: the home's files under the home, the Emacs folder under the
// course folder on the share, the desktop copies under the desktop.
TEST(StartupValuesTest, EveryValueFollowsFromItsRoot) {
  // A home that does not exist, so neither desktop folder can be found and only the literal roots
  // and their relations remain to check.
  const Startup_values v = compute_startup_values({"/nowhere/h", false});
  EXPECT_EQ(v.homedir, "/nowhere/h");
  EXPECT_EQ(v.emacs, v.homedir + "/.emacs");
  EXPECT_EQ(v.infos, v.homedir + "/.xdataz");
  EXPECT_EQ(v.emacscopie, v.emacs + "-copie");
  // No Bureau or Desktop under that home: the desktop is the home itself.
  EXPECT_EQ(v.desktop, v.homedir);
  EXPECT_EQ(v.partoc_link, v.desktop + "/partoc");
  EXPECT_EQ(v.launcher, v.desktop + "/" + exam_config::config().launcher_name);

  EXPECT_EQ(v.share_mount, "/mnt/partoc");
  EXPECT_EQ(v.course_dir, v.share_mount + "/1ere Annee/ADA/");
  EXPECT_EQ(v.emacsdir, v.course_dir + "Emacs/");
  EXPECT_EQ(v.basic_launcher, exam_config::config().basic_launcher);
  // The launcher in the repository is expected to lie on the share, under /mnt/partoc/.
  EXPECT_TRUE(v.basic_launcher.starts_with(v.share_mount + "/")) << v.basic_launcher;

  EXPECT_EQ(v.version, 10000);
  EXPECT_EQ(v.start_keyword, "ada-ovra-start");
  EXPECT_EQ(v.end_keyword, "ada-ovra-end");
  EXPECT_EQ(v.startcom, ";; ada-ovra-start <10000> NE PAS ENLEVER CETTE LIGNE");
  EXPECT_EQ(v.endcom, ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE");
  // A marker line is found by its keyword alone, and each marker holds its own keyword only.
  EXPECT_EQ(v.regstart, v.start_keyword);
  EXPECT_EQ(v.regend, v.end_keyword);
  EXPECT_NE(v.startcom.find(v.regstart), std::string::npos);
  EXPECT_EQ(v.startcom.find(v.regend), std::string::npos);
  EXPECT_NE(v.endcom.find(v.regend), std::string::npos);
  EXPECT_EQ(v.endcom.find(v.regstart), std::string::npos);
}

// The question offers the groups in this order; the driver accepts the same
// codes but YRT and QOP, so those two file their students under its unknown group.
TEST(StartupValuesTest, GroupsInTheOrderOfTheQuestion) {
  const Startup_values v = compute_startup_values({"/h", false});
  const std::vector<std::string> groupes = {"A", "B", "C", "D", "E", "F",   "G", "H",  "I",
                                            "J", "K", "M", "S", "Z", "YRT", "N", "QOP"};
  EXPECT_EQ(v.groupes, groupes);
  // Building a set drops repeats, so equal sizes mean that no code appears twice.
  const std::set<std::string> distinct(v.groupes.begin(), v.groupes.end());
  EXPECT_EQ(distinct.size(), v.groupes.size());
  for (const std::string& code : v.groupes) {
    EXPECT_FALSE(code.empty());
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << code;
  }
}

TEST(StartupValuesTest, VersionFollowsThePresenceOfKrb5ccname) {
  EXPECT_EQ(compute_startup_values({"/h", true}).version, 17);
  // The version goes between the angle brackets of the start marker.
  EXPECT_EQ(compute_startup_values({"/h", true}).startcom,
            ";; ada-ovra-start <17> NE PAS ENLEVER CETTE LIGNE");
  EXPECT_EQ(compute_startup_values({"/h", false}).version, 10000);
}

TEST(StartupValuesTest, ProcessEnvironmentCountsAnEmptyKrb5ccnameAndAnUnsetHome) {
  // HOME is copied into a string before any unsetenv, since the pointer getenv returned may not
  // stay valid once the environment changes; it is restored at the end.
  const char* saved_home = std::getenv("HOME");
  const std::string home = saved_home ? saved_home : "";
  // An empty value still counts as set, since process_environment tests only for a null pointer.
  setenv("KRB5CCNAME", "", 1);
  unsetenv("HOME");
  const Startup_environment env = process_environment();
  EXPECT_TRUE(env.krb5ccname_set);
  EXPECT_FALSE(env.home.has_value());
  unsetenv("KRB5CCNAME");
  // A home with a space is kept exactly as given, with no splitting or quoting.
  setenv("HOME", "/x y", 1);
  const Startup_environment other = process_environment();
  EXPECT_FALSE(other.krb5ccname_set);
  EXPECT_EQ(other.home, "/x y");
  if (saved_home) {
    setenv("HOME", home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST(StartupValuesTest, UnsetHomeGivesATildeThatNothingExpands) {
  const Startup_values v = compute_startup_values({std::nullopt, false});
  EXPECT_EQ(v.homedir, "~");
  EXPECT_EQ(v.emacs, "~/.emacs");
  EXPECT_EQ(v.infos, "~/.xdataz");
  EXPECT_EQ(v.emacscopie, "~/.emacs-copie");
}

TEST(StartupValuesTest, EmptyHomeGivesPathsAtTheRoot) {
  const Startup_values v = compute_startup_values({"", false});
  EXPECT_EQ(v.emacs, "/.emacs");
  EXPECT_EQ(v.infos, "/.xdataz");
  // The link is checked only when the root holds neither folder, since otherwise the desktop would
  // be "/Bureau" or "/Desktop".
  if (!ovra::path_exists("/Bureau") && !ovra::path_exists("/Desktop")) {
    EXPECT_EQ(v.partoc_link, "/partoc");
  }
}

TEST(StartupValuesTest, DesktopIsBureauThenDesktopThenHome) {
  struct Case {
    const char* name;
    std::function<void(const std::string& home)> prepare;
    const char* desktop;  // under the home; empty for the home itself
  };
  // Each case builds its layout in a fresh temporary home, and the expected desktop suffix is
  // appended to that home.
  const std::vector<Case> cases = {
      {"neither", [](const std::string&) {}, ""},
      {"Bureau", [](const std::string& h) { make_dirs(h + "/Bureau"); }, "/Bureau"},
      {"Desktop", [](const std::string& h) { make_dirs(h + "/Desktop"); }, "/Desktop"},
      {"both",
       [](const std::string& h) {
         make_dirs(h + "/Bureau");
         make_dirs(h + "/Desktop");
       },
       "/Bureau"},
      {"Bureau a plain file",
       [](const std::string& h) {
         // A plain file named Bureau still wins over a real Desktop folder, so the probe checks
         // existence, not that the path is a folder.
         write_file(h + "/Bureau", "x");
         make_dirs(h + "/Desktop");
       },
       "/Bureau"},
      {"Bureau a dangling link",
       [](const std::string& h) {
         // A link to a missing target does not count, so the probe follows links and Desktop is
         // chosen.
         ASSERT_EQ(symlink((h + "/missing").c_str(), (h + "/Bureau").c_str()), 0);
         make_dirs(h + "/Desktop");
       },
       "/Desktop"},
      {"Desktop a link to a folder",
       [](const std::string& h) {
         make_dirs(h + "/real");
         // A link that points to a folder counts as present.
         ASSERT_EQ(symlink((h + "/real").c_str(), (h + "/Desktop").c_str()), 0);
       },
       "/Desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Temp_dir for each case keeps one case's folders out of the next.
    const Temp_dir home("home");
    c.prepare(home.path());
    const Startup_values v = compute_startup_values({home.path(), false});
    EXPECT_EQ(v.desktop, home.path() + c.desktop);
    EXPECT_EQ(v.partoc_link, home.path() + c.desktop + "/partoc");
    // The launcher is expected as "start-exam" under the chosen desktop.
    EXPECT_EQ(v.launcher, home.path() + c.desktop + "/start-exam");
  }
}

TEST(StartupValuesTest, SetValuesAreTheOnesSeen) {
  set_startup_values(compute_startup_values({"/first", true}));
  // seen refers into the single stored optional, which the next set assigns over, so the same
  // reference shows the second values.
  const Startup_values& seen = startup_values();
  EXPECT_EQ(seen.homedir, "/first");
  set_startup_values(compute_startup_values({"/second", false}));
  EXPECT_EQ(seen.homedir, "/second");
  // The second set had KRB5CCNAME unset, so the version goes from 17 back to 10000.
  EXPECT_EQ(seen.version, 10000);
}

}  // namespace
}  // namespace setup

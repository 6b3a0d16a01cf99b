#include "setup/startup_values.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "common/path_exists.h"
#include "testsupport/process.h"

namespace setup {
namespace {

using ovra::testing::make_dirs;
using ovra::testing::temp_dir;
using ovra::testing::write_file;

TEST(StartupValuesTest, EveryValueForAHome) {
  const Startup_values v = compute_startup_values({"/nowhere/h", false});
  EXPECT_EQ(v.version, 10000);
  EXPECT_EQ(v.homedir, "/nowhere/h");
  EXPECT_EQ(v.emacs, "/nowhere/h/.emacs");
  EXPECT_EQ(v.infos, "/nowhere/h/.xdataz");
  EXPECT_EQ(v.share_mount, "/mnt/partoc");
  EXPECT_EQ(v.course_dir, "/mnt/partoc/1ere Annee/ADA/");
  EXPECT_EQ(v.emacsdir, "/mnt/partoc/1ere Annee/ADA/Emacs/");
  EXPECT_EQ(v.emacscopie, "/nowhere/h/.emacs-copie");
  EXPECT_EQ(v.desktop, "/nowhere/h");
  EXPECT_EQ(v.partoc_link, "/nowhere/h/partoc");
  EXPECT_EQ(v.launcher, "/nowhere/h/start-exam");
  EXPECT_EQ(v.basic_launcher, "/mnt/partoc/4eme Annee Ravix/Exam-Repository/exam-launcher");
  EXPECT_EQ(v.start_keyword, "ada-ovra-start");
  EXPECT_EQ(v.end_keyword, "ada-ovra-end");
  EXPECT_EQ(v.startcom, ";; ada-ovra-start <10000> NE PAS ENLEVER CETTE LIGNE");
  EXPECT_EQ(v.endcom, ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE");
  const std::vector<std::string> groupes = {"A", "B", "C", "D", "E", "F",   "G", "H",  "I",
                                            "J", "K", "M", "S", "Z", "YRT", "N", "QOP"};
  EXPECT_EQ(v.groupes, groupes);
}

TEST(StartupValuesTest, VersionFollowsThePresenceOfKrb5ccname) {
  EXPECT_EQ(compute_startup_values({"/h", true}).version, 17);
  EXPECT_EQ(compute_startup_values({"/h", true}).startcom,
            ";; ada-ovra-start <17> NE PAS ENLEVER CETTE LIGNE");
  EXPECT_EQ(compute_startup_values({"/h", false}).version, 10000);
}

TEST(StartupValuesTest, ProcessEnvironmentCountsAnEmptyKrb5ccnameAndAnUnsetHome) {
  const char* saved_home = std::getenv("HOME");
  const std::string home = saved_home ? saved_home : "";
  setenv("KRB5CCNAME", "", 1);
  unsetenv("HOME");
  const Startup_environment env = process_environment();
  EXPECT_TRUE(env.krb5ccname_set);
  EXPECT_FALSE(env.home.has_value());
  unsetenv("KRB5CCNAME");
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
         write_file(h + "/Bureau", "x");
         make_dirs(h + "/Desktop");
       },
       "/Bureau"},
      {"Bureau a dangling link",
       [](const std::string& h) {
         ASSERT_EQ(symlink((h + "/missing").c_str(), (h + "/Bureau").c_str()), 0);
         make_dirs(h + "/Desktop");
       },
       "/Desktop"},
      {"Desktop a link to a folder",
       [](const std::string& h) {
         make_dirs(h + "/real");
         ASSERT_EQ(symlink((h + "/real").c_str(), (h + "/Desktop").c_str()), 0);
       },
       "/Desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = temp_dir("home");
    c.prepare(home);
    const Startup_values v = compute_startup_values({home, false});
    EXPECT_EQ(v.desktop, home + c.desktop);
    EXPECT_EQ(v.partoc_link, home + c.desktop + "/partoc");
    EXPECT_EQ(v.launcher, home + c.desktop + "/start-exam");
  }
}

TEST(StartupValuesTest, SetValuesAreTheOnesSeen) {
  set_startup_values(compute_startup_values({"/first", true}));
  const Startup_values& seen = startup_values();
  EXPECT_EQ(seen.homedir, "/first");
  set_startup_values(compute_startup_values({"/second", false}));
  EXPECT_EQ(seen.homedir, "/second");
  EXPECT_EQ(seen.version, 10000);
}

}  // namespace
}  // namespace setup

/*
 * Checks the fixed exam configuration that config() returns and the free path helpers built on it.
 * The first test rebuilds each derived path from its parent and leaf, and requires each path to
 * lie under exactly one root. The remaining tests pin the leaf names, trace the edge cases of
 * join_path and the local and remote database names, and check that myassert returns an already
 * settled future.
 */
#include "setup/exam_config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>

namespace setup::exam_config {
namespace {

// The repository root that every repository path must start with, followed by a slash.
const std::string kRepo = "/mnt/partoc/4eme Annee Ravix/Exam-Repository";

// Every path is one join below its parent: the repository, its log folder, the
// standard log folder or the tools' build folder. Only the leaf names are texts
// of their own.
TEST(ExamConfigTest, EveryPathIsOneJoinBelowItsParent) {
  const Config& c = config();
  EXPECT_EQ(c.exam_repository, kRepo);
  // Holds references into the Config that c refers to, so each comparison reads the configured
  // field itself, not a copy.
  struct Below {
    const std::string& path;
    const std::string& parent;
    std::string leaf;
  };
  const Below paths[] = {
      {c.kqrun_path, c.exam_repository, "kqrun"},
      {c.basic_launcher, c.exam_repository, "exam-launcher"},
      {c.depot_dir, c.exam_repository, "Depot"},
      {c.base_log_dir, c.exam_repository, "Logs"},
      {c.log_dir_base, c.base_log_dir, "3-Standard"},
      {c.log_dir_init, c.log_dir_base, "0-init"},
      {c.serious_log_dir, c.base_log_dir, "1-Serious"},
      {c.warn_log_dir, c.base_log_dir, "2-Warnings"},
      {c.critical_log_dir, c.base_log_dir, "0-Critical"},
      {c.identity_dir, c.base_log_dir, "5-Identity"},
      {c.autosave_dir, c.base_log_dir, "6-Autosave"},
      {c.overtime_dir, c.base_log_dir, "9-Overtime"},
      {c.kqrun_native, c.tools_build_dir, "kqrun.native"},
      {c.basic_launcher_source, c.tools_build_dir, "exam_launcher.native"},
  };
  std::set<std::string> distinct;
  for (const Below& below : paths) {
    EXPECT_EQ(below.path, below.parent + "/" + below.leaf);
    // insert reports false for a path it already holds, so two fields that share one path fail
    // here.
    EXPECT_TRUE(distinct.insert(below.path).second) << below.path;
    const bool in_repository = below.path.starts_with(kRepo + "/");
    const bool in_build_folder = below.path.starts_with(c.tools_build_dir + "/");
    // Holds exactly one of the two roots. For example, kqrun_native is under tools_build_dir and
    // not under kRepo, so true != false passes; a path under both roots or under neither fails.
    EXPECT_NE(in_repository, in_build_folder) << below.path;
  }
  // An absolute folder of its own, outside the share.
  ASSERT_FALSE(c.tools_build_dir.empty());
  // The folder must be absolute and must not end in a slash, so the prefix tools_build_dir + "/"
  // used above never holds a doubled slash.
  EXPECT_EQ(c.tools_build_dir.front(), '/');
  EXPECT_NE(c.tools_build_dir.back(), '/');
  EXPECT_FALSE(c.tools_build_dir.starts_with("/mnt/partoc/"));
}

TEST(ExamConfigTest, NamesArePlainFileNames) {
  const Config& c = config();
  const std::vector<std::pair<std::string, std::string>> names = {
      {c.kqrun_version, "kqrun-0.9.82"},
      {c.kqbuild_version, "kqbuild-0.8.6"},
      {c.launcher_file_name, ".kqlauncher"},
      {c.copy_file_name, ".kqcopy"},
      {c.download_dates_file_name, ".kqdownload-dates"},
      {c.dest_prefix, "Pour-"},
      {c.db_prefix, "exam-"},
      {c.backups_name, "Backups"},
      {c.fonts_name, "Fonts"},
      {c.launcher_name, "start-exam"},
      {c.idfile_name, ".kqidfile"},
  };
  for (const auto& [value, expected] : names) {
    EXPECT_EQ(value, expected);
    // No name holds a slash, so joining one onto a folder always adds exactly one level.
    EXPECT_EQ(value.find('/'), std::string::npos) << value;
  }
  // 15.0 * 60.0 is 900.0, exact in a double, so an exact comparison is sound.
  EXPECT_EQ(c.float_setting, 15.0 * 60.0);
}

TEST(ExamConfigTest, PathOperations) {
  // The join_path cases fit one rule: a slash is inserted only when the left side is non-empty and
  // does not end in one, and the right side is never trimmed. For example, "a//" + "/b" gives
  // "a///b", and "a" + "" gives "a/". dbfile treats an empty folder like a missing one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {join_path("a", "b"), "a/b"},
      {join_path("a/", "b"), "a/b"},
      {join_path("", "b"), "b"},
      {join_path("/", "b"), "/b"},
      {join_path("a", ""), "a/"},
      {join_path("a//", "/b"), "a///b"},
      {depot_dir_kq("x"), kRepo + "/Depot/x"},
      {log_dir_kq("x"), kRepo + "/Logs/3-Standard/x"},
      {log_dir_kq(), kRepo + "/Logs/3-Standard/0-init"},
      {log_dir_kq("0-init"), log_dir_kq()},
      {identity_dir_kq("x"), kRepo + "/Logs/5-Identity/x"},
      {identity_dir_kq(), kRepo + "/Logs/5-Identity"},
      {autosave_dir_kq("x"), kRepo + "/Logs/6-Autosave/x"},
      {base_com("x"), kRepo + "/Com/x"},
      {status_dir("x"), kRepo + "/Com/x/Status"},
      {msg_dir("x"), kRepo + "/Com/x/Messages"},
      {files_dir("x"), kRepo + "/Com/x/Files"},
      {dbfile(std::nullopt, "n"), "exam-n"},
      {dbfile("/tmp/a", "n"), "/tmp/a/exam-n"},
      {dbfile("/tmp/a/", "n"), "/tmp/a/exam-n"},
      {dbfile("", "n"), "exam-n"},
      {dbdir("n"), kRepo + "/Pour-n"},
      {dbdir(""), kRepo + "/Pour-"},
  };
  for (const auto& [computed, expected] : cases) EXPECT_EQ(computed, expected);
}

TEST(ExamConfigTest, LocalAndRemotePaths) {
  struct Case {
    std::optional<std::string> folder;
    std::string name, destination;
    std::array<std::string, 4> expected;
  };
  // The local pair is folder joined with "exam-" + name plus ".pag" or ".dir". The remote pair
  // uses only the last component of that local path, under dbdir(destination). For example, for
  // "sub/n" the local "exam-sub/n" ends in "n", so the remote is Pour-/n.pag.
  const std::vector<Case> cases = {
      {"/tmp/a",
       "n",
       "d",
       {"/tmp/a/exam-n.pag", "/tmp/a/exam-n.dir", kRepo + "/Pour-d/exam-n.pag",
        kRepo + "/Pour-d/exam-n.dir"}},
      {std::nullopt,
       "n.x",
       "d",
       {"exam-n.x.pag", "exam-n.x.dir", kRepo + "/Pour-d/exam-n.x.pag", kRepo + "/Pour-d/exam-n.x.dir"}},
      {"", "sub/n", "", {"exam-sub/n.pag", "exam-sub/n.dir", kRepo + "/Pour-/n.pag", kRepo + "/Pour-/n.dir"}},
      {"/f",
       "s/.x",
       "d",
       {"/f/exam-s/.x.pag", "/f/exam-s/.x.dir", kRepo + "/Pour-d/.x.pag", kRepo + "/Pour-d/.x.dir"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(local_and_remote_paths(c.folder, c.name, c.destination), c.expected) << c.name;
  }
}

TEST(ExamConfigTest, LocalAndRemotePathsFailsWithoutAnExtensionToRemove) {
  // Each of these names has an empty, ".", or ".." last component, or is the root itself, and the
  // call must throw invalid_argument for it.
  for (const std::string name : {"a/", "a/.", "a/..", "/"}) {
    EXPECT_THROW(local_and_remote_paths("/tmp", name, "d"), std::invalid_argument) << name;
  }
}

TEST(ExamConfigTest, MyassertIsAlreadyCompletedOrAlreadyFailed) {
  auto held = myassert(true, "unused");
  // A zero wait already reports ready, so myassert settles its future before it returns, for
  // either condition.
  ASSERT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_NO_THROW(held.get());

  auto failed = myassert(false, "la condition");
  ASSERT_EQ(failed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  // get must rethrow invalid_argument carrying the given text. FAIL is reached only if get returns
  // normally.
  try {
    failed.get();
    FAIL() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "la condition");
  }
}

}  // namespace
}  // namespace setup::exam_config

/*
 * Runs install_exam_launcher on temporary folders. The tests check the copied bytes, the
 * executable bit, the recorded ui transcript, and that the old target is removed before the copy.
 * The last test sets the start-up values so that the overload without arguments copies to the
 * desktop.
 */
#include "setup/exam_launcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "setup/startup_values.h"
#include "testsupport/process.h"
#include "testsupport/recording_ui.h"

namespace setup {
namespace {

using ovra::testing::make_dirs;
using ovra::testing::read_file;
using ovra::testing::Temp_dir;
using ovra::testing::write_file;
using testing::Recording_ui;

TEST(ExamLauncherTest, CopiesPathsThatHoldShellCharactersAsOneWord) {
  const Temp_dir temp("launcher");
  // The quote, dollar, backquote, backslash and semicolon would split or expand the path if the
  // shell command quoted it wrongly.
  const std::string folder = temp / "4eme Annee \"R\" $HOME `x` \\ ;";
  make_dirs(folder + "/Bureau");
  write_file(folder + "/exam-launcher", "#!/bin/sh\n", 0755);
  Recording_ui ui;
  EXPECT_TRUE(
      install_exam_launcher(ui.callbacks(), folder + "/exam-launcher", folder + "/Bureau/start-exam"));
  EXPECT_EQ(read_file(folder + "/Bureau/start-exam"), "#!/bin/sh\n");
  // The copy must stay executable, like its 0755 source.
  EXPECT_EQ(access((folder + "/Bureau/start-exam").c_str(), X_OK), 0);
  EXPECT_TRUE(ui.transcript().empty());
}

TEST(ExamLauncherTest, RemovesTheOldCopyFirstEvenWhenItIsALink) {
  const Temp_dir folder("launcher");
  write_file(folder / "source", "new");
  write_file(folder / "elsewhere", "keep");
  // Because target is unlinked first, the link itself goes. cp then makes a new file instead of
  // writing through it, so elsewhere keeps "keep".
  ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (folder / "start-exam").c_str()), 0);
  Recording_ui ui;
  EXPECT_TRUE(install_exam_launcher(ui.callbacks(), folder / "source", folder / "start-exam"));
  EXPECT_EQ(read_file(folder / "start-exam"), "new");
  EXPECT_EQ(read_file(folder / "elsewhere"), "keep");
}

TEST(ExamLauncherTest, AFailedCopyIsShownAndGivesFalse) {
  const Temp_dir folder("launcher");
  write_file(folder / "start-exam", "old");
  Recording_ui ui;
  // cp exits 1 on a missing source, shown as Failure("return code = 1"). The old copy was already
  // unlinked, so nothing remains.
  EXPECT_FALSE(install_exam_launcher(ui.callbacks(), folder / "missing", folder / "start-exam"));
  const std::vector<std::string> expected = {
      "error:Le launcher d'examen n'est pas installé :\nFailure(\"return code = 1\")\n\n"};
  EXPECT_EQ(ui.transcript(), expected);
  EXPECT_FALSE(read_file(folder / "start-exam").has_value());
}

TEST(ExamLauncherTest, UsesTheRepositoryLauncherAndTheDesktopCopy) {
  const Temp_dir home("home");
  make_dirs(home / "Desktop");
  // A home with only Desktop gives launcher Desktop/start-exam. basic_launcher is then replaced,
  // and set_startup_values makes these the values that the overload without arguments reads.
  Startup_values values = compute_startup_values({home.path(), false});
  EXPECT_EQ(values.launcher, home / "Desktop/start-exam");
  values.basic_launcher = home / "repository launcher";
  write_file(values.basic_launcher, "launcher");
  set_startup_values(values);
  Recording_ui ui;
  EXPECT_TRUE(install_exam_launcher(ui.callbacks()));
  EXPECT_EQ(read_file(home / "Desktop/start-exam"), "launcher");
}

}  // namespace
}  // namespace setup

// ovramake beside a hostile neighbour: links and FIFOs planted in place of the
// shared files, and standard descriptors closed at start.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "driver/blackbox_fixture.h"

namespace ovramake::blackbox {
namespace {
namespace fs = std::filesystem;
using ovra::testing::read_file;
using ovra::testing::write_file;

constexpr uid_t kStudent = 64997;

class Hostile : public Driver_test {
 protected:
  void SetUp() override {
    Driver_test::SetUp();
    source_ = write_source("mission1.adb", program());
    victim_ = home_ + "/.bashrc";
    write_file(victim_, "alias ll='ls -l'\n");
  }

  /// The problem line for a log that could not be opened, for the system's reason.
  static std::string cannot_open(const std::string& log_path, const std::string& reason) {
    return "Impossible d'ouvrir " + log_path + "  :  Sys_error(\"" + log_path + ": " + reason + "\")\n";
  }

  std::string source_;
  std::string victim_;
};

TEST_F(Hostile, LinksAtTheLogAndTheProblemFileAreNotFollowed) {
  const std::string log_path = kDepots + "A/log/log_0";
  fs::create_symlink(victim_, log_path);
  auto run = drive({{"OVRAMAKE_SOURCE", source_}}, work_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("stub gnatmake ran\n"));
  EXPECT_EQ(read_file(victim_), "alias ll='ls -l'\n");
  EXPECT_EQ(read_file(kProblemFile), cannot_open(log_path, "Too many levels of symbolic links"));

  // The problem file a link too: the problem line is dropped, the run goes on.
  fs::remove(kProblemFile);
  fs::create_symlink(victim_, kProblemFile);
  set_stub_status("4");
  run = drive({{"OVRAMAKE_SOURCE", source_}}, work_);
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(read_file(victim_), "alias ll='ls -l'\n");
  EXPECT_TRUE(fs::is_symlink(kProblemFile));

  // Links in the folders above the files are followed as before.
  fs::remove(kProblemFile);
  fs::remove(log_path);
  fs::rename(kDepots + "A/log", kDepots + "A/vrai-log");
  fs::create_directory_symlink(kDepots + "A/vrai-log", kDepots + "A/log");
  set_stub_status("0");
  run = drive({{"OVRAMAKE_SOURCE", source_}}, work_);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(read_file(kDepots + "A/vrai-log/log_0").value_or("").ends_with(" bytes)  ..   *OK*\n"));
  EXPECT_FALSE(fs::exists(kProblemFile));
}

TEST_F(Hostile, FifosAtTheLogAndTheProblemFileDoNotHoldTheRun) {
  const std::string log_path = kDepots + "A/log/log_0";
  ASSERT_EQ(::mkfifo(log_path.c_str(), 0666), 0);
  for (bool fifo_problem_file : {false, true}) {
    if (fifo_problem_file) {
      ASSERT_EQ(::mkfifo(kProblemFile.c_str(), 0666), 0);
    }
    ovra::testing::Run_options options = run_options({{"OVRAMAKE_SOURCE", source_}}, work_);
    options.timeout_seconds = 10;
    set_stub_status("3");
    auto run = ovra::testing::run({driver_path()}, options);
    EXPECT_FALSE(run.timed_out) << run.out;
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_TRUE(run.out.ends_with("stub gnatmake ran\n"));
    if (!fifo_problem_file) {
      EXPECT_EQ(read_file(kProblemFile), cannot_open(log_path, "No such device or address"));
      fs::remove(kProblemFile);
    }
  }
}

TEST_F(Hostile, MobileEditionDoesNotFollowALinkAtItsProblemFile) {
  // The student's own file, and a link that the kernel would let the student
  // follow (it is the student's own), so only the driver's open can refuse it.
  const ovra::testing::Temp_dir home("etudiant");
  const std::string victim = home / "notes";
  write_file(victim, "notes\n");
  fs::create_symlink(victim, kMobileProblemFile);
  for (const std::string& path : {home.path(), victim, work_, source_, stub_dir_})
    ASSERT_EQ(::lchown(path.c_str(), kStudent, kStudent), 0) << path;
  ASSERT_EQ(::lchown(kMobileProblemFile.c_str(), kStudent, kStudent), 0);

  // With one process allowed, the shell cannot start, and the driver notes "_ARGH_".
  const ovra::testing::Run_options options =
      run_options({{"HOME", home.path()}, {"OVRAMAKE_SOURCE", source_}}, work_);
  auto run = ovra::testing::run({"prlimit", "--nproc=1", "setpriv", "--reuid=" + std::to_string(kStudent),
                                 "--regid=" + std::to_string(kStudent), "--clear-groups", driver_path(true)},
                                options);
  EXPECT_EQ(run.status, 99) << run.err;
  EXPECT_EQ(read_file(victim), "notes\n");
  EXPECT_TRUE(fs::is_symlink(kMobileProblemFile));
}

TEST_F(Hostile, ErrorLinesWithStandardErrorClosedStayOutOfTheLog) {
  struct Case {
    std::string program;
    std::string verifs;
  };
  const Case cases[] = {
      {program("with Pelko_Text_IO;\n"), ""},
      {"procedure Mission1 (N : Integer) is\nbegin\n   null;\nend Mission1;\n", "1"},
  };
  for (const Case& c : cases) {
    write_file(source_, c.program);
    fs::remove(kDepots + "A/log/log_0");
    const ovra::testing::Run_options options =
        run_options({{"OVRAMAKE_SOURCE", source_}, {"OVRAMAKE_VERIFS", c.verifs}}, work_);
    auto run = ovra::testing::run({"/bin/sh", "-c", "exec \"$0\" 2>&-", driver_path()}, options);
    EXPECT_EQ(run.status, 1) << c.program;
    EXPECT_EQ(read_file(kDepots + "A/log/log_0"), "") << c.program;
    EXPECT_FALSE(stub_record());
  }
}

}  // namespace
}  // namespace ovramake::blackbox

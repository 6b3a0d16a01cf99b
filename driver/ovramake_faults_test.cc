// ovramake under load and faults: concurrent runs on the same files, a full
// disk, unwritable files, an unprivileged user, a path too long to log.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "driver/blackbox_fixture.h"

namespace ovramake::blackbox {
namespace {
namespace fs = std::filesystem;
using ovra::testing::read_file;
using ovra::testing::write_file;

/// A tiny tmpfs, filled to the last byte, mounted on a folder until destroyed.
class Full_disk {
 public:
  explicit Full_disk(std::string folder) : folder_(std::move(folder)) {
    if (::mount("ovra-full", folder_.c_str(), "tmpfs", 0, "size=16k") != 0) throw std::runtime_error("mount");
  }
  ~Full_disk() { ::umount(folder_.c_str()); }
  Full_disk(const Full_disk&) = delete;
  Full_disk& operator=(const Full_disk&) = delete;

  /// Creates file (so that opening it later needs no room), then fills the disk.
  void fill(const std::string& file) {
    int fd = ::open((folder_ + "/" + file).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }

 private:
  std::string folder_;
};

/// The name of the i-th concurrent run's source.
std::string numbered_source(int i) {
  std::string name = "m";
  name += std::to_string(i);
  name += ".adb";
  return name;
}

/// A first half of a log line found at the start of a text.
struct First_half {
  size_t length;
  int source_number;
};

/// The first half "<stamp>#<date>" + middle + "<n>" + tail at the start of text, if it stands there whole.
std::optional<First_half> first_half_at(std::string_view text, std::string_view middle,
                                        std::string_view tail) {
  size_t at = text.starts_with('-') ? 1 : 0;
  auto skip = [&](std::string_view allowed) {
    const size_t start = at;
    while (at < text.size() && allowed.find(text[at]) != std::string_view::npos) ++at;
    return at > start;
  };
  if (!skip("0123456789") || text.substr(at, 1) != "#") return std::nullopt;
  ++at;
  if (!skip("0123456789:-") || text.substr(at, middle.size()) != middle) return std::nullopt;
  at += middle.size();
  const size_t number_start = at;
  if (!skip("0123456789") || text.substr(at, tail.size()) != tail) return std::nullopt;
  const int number = std::stoi(std::string(text.substr(number_start, at - number_start)));
  return First_half{at + tail.size(), number};
}

class Faults : public Driver_test {};

TEST_F(Faults, FortyConcurrentRunsLoseNoWrite) {
  // Twenty runs log into the same student's log, twenty others (group B has no
  // log folder) each note a problem line in the shared problem file.
  fs::remove_all(kDepots + "B/log");
  const ovra::testing::Temp_dir home_b("home");
  write_file(home_b / ".xdataz", "1\nB\n");
  constexpr int kRuns = 20;
  for (int i = 0; i < kRuns; ++i) write_source(numbered_source(i), program());

  std::vector<std::thread> threads;
  std::vector<int> statuses(2 * kRuns, -1);
  for (int i = 0; i < 2 * kRuns; ++i) {
    threads.emplace_back([&, i] {
      Env env = {{"OVRAMAKE_SOURCE", work_ + "/" + numbered_source(i % kRuns)}};
      if (i >= kRuns) env["HOME"] = home_b.path();
      statuses[i] = drive(env, work_).status;
    });
  }
  for (auto& thread : threads) thread.join();
  for (int status : statuses) EXPECT_EQ(status, 0);

  // The log is twenty first halves and twenty "  *OK*\n", in any interleaving.
  const std::string log = log_of("A").value_or("");
  const std::string middle = "#A#etudiant#0# compile " + work_ + "/m";
  const std::string tail = ".adb (" + std::to_string(program().size()) + " bytes)  .. ";
  std::vector<int> seen(kRuns, 0);
  int ok = 0;
  for (std::string_view rest = log; !rest.empty();) {
    if (rest.starts_with("  *OK*\n")) {
      ++ok;
      rest.remove_prefix(7);
    } else if (auto half = first_half_at(rest, middle, tail)) {
      ++seen.at(half->source_number);
      rest.remove_prefix(half->length);
    } else {
      FAIL() << "torn write at byte " << (log.size() - rest.size()) << ":\n" << log;
    }
  }
  EXPECT_EQ(ok, kRuns);
  for (int i = 0; i < kRuns; ++i) EXPECT_EQ(seen[i], 1) << i;

  const std::string log_b = kDepots + "B/log/log_0";
  const std::string problem =
      "Impossible d'ouvrir " + log_b + "  :  Sys_error(\"" + log_b + ": No such file or directory\")\n";
  std::string expected;
  for (int i = 0; i < kRuns; ++i) expected += problem;
  EXPECT_EQ(read_file(kProblemFile), expected);
}

TEST_F(Faults, FullDiskUnderTheLogIsNotedAndTheRunGoesOn) {
  const std::string source = write_source("mission1.adb", program());
  const std::string log_path = kDepots + "A/log/log_0";
  Full_disk disk(kDepots + "A/log");
  disk.fill("log_0");
  set_stub_status("4");
  auto run = drive({{"OVRAMAKE_SOURCE", source}}, work_);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.ends_with("stub gnatmake ran\n"));
  // One line for each half of the log line.
  const std::string problem =
      "Le log dans " + log_path + " a échoué  :  Sys_error(\"No space left on device\")\n";
  EXPECT_EQ(read_file(kProblemFile), problem + problem);
}

TEST_F(Faults, AProblemFileThatCannotBeWrittenIsIgnored) {
  const std::string source = write_source("mission1.adb", program());
  // A Zinconnus student: the log and the problem file share one full disk.
  fs::remove(home_ + "/.xdataz");
  {
    Full_disk disk(kDepots + "Zinconnus/log");
    disk.fill("log_0");
    auto run = drive({{"OVRAMAKE_SOURCE", source}}, work_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.ends_with("stub gnatmake ran\n"));
    // Creating the empty file needs no room; nothing more gets in.
    EXPECT_EQ(read_file(kProblemFile).value_or(""), "");
  }
  // No log folder at all, so neither the log nor the problem file can be opened.
  fs::remove_all(kDepots + "Zinconnus/log");
  set_stub_status("3");
  auto run = drive({{"OVRAMAKE_SOURCE", source}}, work_);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "");
}

class Unprivileged : public Driver_test {
 protected:
  void SetUp() override {
    Driver_test::SetUp();
    for (const std::string& folder : {stub_dir_, work_, kDepots + "Zinconnus/log"})
      fs::permissions(folder, fs::perms::all);
    fs::permissions(home_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }

  /// Runs the full edition as an unprivileged user of its own (uid 64998, so that
  /// no other process counts against its process limit), with at most
  /// max_processes processes for that user when given.
  ovra::testing::Run_result drive_as_nobody(const std::optional<std::string>& source,
                                            std::optional<int> max_processes = std::nullopt) {
    const ovra::testing::Run_options options = run_options({{"OVRAMAKE_SOURCE", source}}, work_);
    std::vector<std::string> argv = {"setpriv", "--reuid=64998", "--regid=64998", "--clear-groups",
                                     driver_path()};
    if (max_processes) argv.insert(argv.begin(), {"prlimit", "--nproc=" + std::to_string(*max_processes)});
    return ovra::testing::run(argv, options);
  }
};

TEST_F(Unprivileged, LogFolderNotWritableIsOneProblemLine) {
  fs::permissions(kDepots + "A/log", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  const std::string source = write_source("mission1.adb", program());
  auto run = drive_as_nobody(source);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("stub gnatmake ran\n"));
  const std::string log_path = kDepots + "A/log/log_64998";
  EXPECT_EQ(read_file(kProblemFile),
            "Impossible d'ouvrir " + log_path + "  :  Sys_error(\"" + log_path + ": Permission denied\")\n");
}

TEST_F(Unprivileged, SourceFolderNotEnterableEndsWithStatusOne) {
  fs::permissions(kDepots + "A/log", fs::perms::all);
  const std::string closed = work_ + "/prive";
  write_file(closed + "/mission1.adb", program());
  fs::permissions(closed, fs::perms::owner_all);
  auto run = drive_as_nobody(closed + "/mission1.adb");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.ends_with("\nErreur avec la commande cd " + closed + "\n")) << run.out;
  EXPECT_EQ(read_file(kDepots + "A/log/log_64998"), "Erreur avec la commande cd " + closed + "\n");
  EXPECT_FALSE(stub_record());
}

TEST_F(Unprivileged, AShellThatCannotStartEndsWithStatus99) {
  // With one process allowed, the driver itself, the shell cannot be started.
  fs::permissions(kDepots + "A/log", fs::perms::all);
  const std::string source = write_source("mission1.adb", program());
  auto run = drive_as_nobody(source, 1);
  EXPECT_EQ(run.status, 99);
  EXPECT_EQ(run.err, "");
  const std::string command =
      "gnatmake -o \\\"mission1-exe\\\" \\\"mission1.adb\\\" "
      "`/mnt/partoc/1ere\\\\ Annee/ADA/Sources/no_unison_gtkadaconfig`  -largs -no-pie";
  EXPECT_EQ(read_file(kProblemFile),
            "_ARGH_  :  Sys_error(\"" + command + ": Resource temporarily unavailable\")\n");
  // The log line stays without its second half.
  EXPECT_TRUE(read_file(kDepots + "A/log/log_64998").value_or("").ends_with(" bytes)  .. "));
  EXPECT_FALSE(stub_record());

  // Make mode ends the same way, and notes nothing.
  fs::remove(kProblemFile);
  write_file(work_ + "/Makefile.2zepho", "all:\n\t@echo make ran\n");
  run = drive_as_nobody(std::nullopt, 1);
  EXPECT_EQ(run.status, 99);
  EXPECT_TRUE(run.out.ends_with("[ovramake] Compilation avec ARM-ADA.\n"));
  EXPECT_FALSE(fs::exists(kProblemFile));
}

TEST_F(Faults, AFolderPathTooLongToLogEndsWithStatusTwo) {
  // The start folder's path fits in 4096 bytes; the source's folder, reached by
  // a relative path, does not.
  const std::string part(200, 'd');
  std::string start = work_;
  while (start.size() < 3000) start += "/" + part;
  std::string relative;
  while (relative.size() < 1500) relative += part + "/";
  fs::create_directories(start);
  int fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (size_t at = 0; at < relative.size(); at += part.size() + 1) {
    ASSERT_EQ(::mkdirat(fd, part.c_str(), 0755), 0);
    int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
  }
  int source = ::openat(fd, "mission1.adb", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(source, 0);
  ASSERT_EQ(::write(source, program().data(), program().size()), static_cast<ssize_t>(program().size()));
  ::close(source);
  ::close(fd);

  auto run = drive({{"OVRAMAKE_SOURCE", relative + "mission1.adb"}}, start);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Fatal error: exception Sys_error(\"Numerical result out of range\")\n");
  EXPECT_EQ(log_of("A"), "");
  EXPECT_FALSE(stub_record());
}

}  // namespace
}  // namespace ovramake::blackbox

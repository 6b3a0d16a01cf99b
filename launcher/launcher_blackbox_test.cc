// The four launchers run for real, in a private mount namespace whose /mnt and
// /home are empty, with a recording stand-in for xmessage first on PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/process.h"

namespace {

namespace fs = std::filesystem;
using ovra::testing::bin_dir;
using ovra::testing::make_dirs;
using ovra::testing::read_file;
using ovra::testing::Run_options;
using ovra::testing::Run_result;
using ovra::testing::Temp_dir;
using ovra::testing::write_file;

// One launcher under test: name is its binary in bin_dir, path the fixed simulator path it looks
// for, display_name the name its unavailable window shows, and guarded picks which exec-failure
// outcome expect_start_failure checks (a window and status 0, or a fatal error and status 2).
struct Deliverable {
  std::string name;
  std::string path;
  std::string display_name;
  bool guarded;
};

// The same paths, names and variants as the four launch_config files, so each case runs against
// every launcher.
const Deliverable deliverables[] = {
    {"upload", "/mnt/partoc/1ere Annee/ADA/Sources/Zoravia/zoravia.native", "OVRA-Air", true},
    {"tavoload", "/home/partoc/1ere Annee/ADA/Sources/Tavrel/tavrel.native", "Tavrel", false},
    {"meskload", "/home/partoc/1ere Annee/ADA/Sources/Mesquel/mesquel.native", "Mesquel", false},
    {"wenkload", "/home/partoc/1ere Annee/ADA/Sources/WenkLego/wenksimu.native", "WenkSimu", true},
};

// The tests read its NUL-separated record and expect it to exit with FAKE_SIMULATOR_STATUS.
std::string fake_simulator() { return ovra::testing::test_file("fake_simulator"); }

// Each field ends at a NUL and any text after the last NUL is dropped: "a\0b\0" gives {"a", "b"},
// and "" gives no fields.
std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(text.substr(start, end - start));
  return fields;
}

// The single argument xmessage should receive: the same sentence unavailable_command puts between
// shell quotes.
std::string unavailable_text(const Deliverable& d) {
  return "\n   Erreur : " + d.display_name + " ne semble pas disponible !   \n\n";
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests build and remove the simulators' fixed paths under /mnt and /home.
    if (!ovra::testing::in_sandbox()) GTEST_FAIL() << "run through ctest: this test needs the test sandbox";
    // Open to every user, because the runs under setpriv with other user ids must still reach the
    // stubs and write both records here.
    fs::permissions(dir_.path(), fs::perms::all);
    stubs_ = dir_ / "stubs";
    // Exits with a failure status: the launcher must ignore it.
    write_file(
        stubs_ + "/xmessage",
        "#!/bin/sh\nsleep \"${XMESSAGE_DELAY:-0}\"\nprintf '%s\\0' \"$@\" > \"$XMESSAGE_RECORD\"\nexit 5\n",
        0755);
    // Likewise searchable by the other user ids, so that they can find and run the xmessage
    // script.
    fs::permissions(stubs_, fs::perms::all);
  }

  // Run before each case so that neither simulator tree nor either record is left from the
  // previous one; removing an absent path is not an error for std::filesystem.
  void clear_share() {
    fs::remove_all("/mnt/partoc");
    fs::remove_all("/home/partoc");
    fs::remove(xmessage_record());
    fs::remove(simulator_record());
  }

  std::string xmessage_record() const { return dir_ / "xmessage.record"; }
  std::string simulator_record() const { return dir_ / "simulator.record"; }

  Run_options options() const {
    Run_options o;
    // The stubs folder comes first, so "xmessage" found through PATH is the recording script
    // rather than a real one.
    o.env["PATH"] = stubs_ + ":/usr/bin:/bin";
    o.env["XMESSAGE_RECORD"] = xmessage_record();
    o.env["FAKE_SIMULATOR_RECORD"] = simulator_record();
    // A dollar sign and quotes in the environment show whether the value reaches the simulator
    // unexpanded.
    o.env["FAKE_SIMULATOR_MARK"] = "passed on $x \"y\"";
    // 7 differs from the launchers' own 0 and 2 and from the script's 5, so status 7 can only have
    // come from the simulator.
    o.env["FAKE_SIMULATOR_STATUS"] = "7";
    o.cwd = dir_.path();
    return o;
  }

  Run_result launch(const Deliverable& d, const std::vector<std::string>& args,
                    const Run_options& run_options) {
    // argv[0] is the launcher's full path, which the simulator later reports as its own first
    // argument.
    std::vector<std::string> argv{bin_dir() + "/" + d.name};
    argv.insert(argv.end(), args.begin(), args.end());
    return ovra::testing::run(argv, run_options);
  }
  Run_result launch(const Deliverable& d) { return launch(d, {}, options()); }

  /// The arguments xmessage was started with; empty optional when it was not.
  std::optional<std::vector<std::string>> xmessage_args() const {
    std::optional<std::string> record = read_file(xmessage_record());
    // clear_share removed the file, so a missing record means xmessage was not started in this
    // case.
    if (!record) return std::nullopt;
    return split_nul(*record);
  }

  // The absent case: status 0, silent standard streams, exactly one xmessage argument, and no
  // simulator run.
  void expect_unavailable(const Deliverable& d, const Run_result& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(xmessage_args(), std::vector<std::string>{unavailable_text(d)});
    EXPECT_FALSE(fs::exists(simulator_record()));
  }

  // code_name is the name shown in the guarded window; position is the number the bare variant
  // prints, as in the BarePrinted table.
  void expect_start_failure(const Deliverable& d, const Run_result& r, const std::string& code_name,
                            const std::string& position) {
    EXPECT_EQ(r.out, "");
    if (d.guarded) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(xmessage_args(), std::vector<std::string>{"Exception : Unix.Unix_error(Unix." + code_name +
                                                          ", \"execv\", \"" + d.path + "\")"});
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err,
                "Fatal error: exception Unix.Unix_error(" + position + ", \"execv\", \"" + d.path + "\")\n");
      EXPECT_FALSE(xmessage_args());
    }
  }

  const Temp_dir dir_{"launcher"};
  std::string stubs_;
};

// Mode 0755 lets any user id run the copy; copy_file refuses an existing target, which clear_share
// prevents.
void put_fake_simulator(const std::string& path) {
  make_dirs(fs::path(path).parent_path().string());
  fs::copy_file(fake_simulator(), path);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// The link text is used as given, so a relative target resolves from the link's own folder.
void put_symlink(const std::string& target, const std::string& path) {
  make_dirs(fs::path(path).parent_path().string());
  fs::create_symlink(target, path);
}

TEST_F(LauncherTest, AbsentSimulatorShowsTheUnavailableWindow) {
  struct Situation {
    const char* label;
    std::function<void(const std::string&)> prepare;
  };
  // Each situation leaves path naming no file that can be reached (missing, dangling, a loop, a
  // regular file in place of a folder), and every one must lead to the same unavailable window.
  const Situation situations[] = {
      {"nothing of the path", [](const std::string&) {}},
      {"folder without the file",
       [](const std::string& p) { make_dirs(fs::path(p).parent_path().string()); }},
      {"dangling link", [](const std::string& p) { put_symlink("/mnt/nowhere/sim", p); }},
      {"link loop", [](const std::string& p) { put_symlink(p, p); }},
      {"a file where a folder should be",
       [](const std::string& p) { write_file(fs::path(p).parent_path().string(), "x", 0755); }},
  };
  for (const Situation& s : situations) {
    for (const Deliverable& d : deliverables) {
      SCOPED_TRACE(d.name + ": " + s.label);
      clear_share();
      s.prepare(d.path);
      expect_unavailable(d, launch(d));
    }
  }
}

TEST_F(LauncherTest, PresentSimulatorRunsInPlaceWithTheWholeArgumentVector) {
  struct Situation {
    const char* label;
    std::function<void(const std::string&)> prepare;
  };
  const Situation situations[] = {
      {"executable file", put_fake_simulator},
      {"link to an executable", [](const std::string& p) { put_symlink(fake_simulator(), p); }},
      {"relative link to an executable",
       [](const std::string& p) {
         put_fake_simulator(p + ".real");
         // The link text is a bare file name such as "zoravia.native.real", resolved beside the
         // link.
         put_symlink(fs::path(p).filename().string() + ".real", p);
       }},
  };
  for (const Situation& s : situations) {
    for (const Deliverable& d : deliverables) {
      SCOPED_TRACE(d.name + ": " + s.label);
      clear_share();
      s.prepare(d.path);
      Run_options o = options();
      o.stdin_text = "from the caller\n";
      // The empty argument checks that no argument is dropped or merged on the way.
      Run_result r = launch(d, {"a", "b c", "", "-x"}, o);
      EXPECT_EQ(r.status, 7);
      EXPECT_EQ(r.out, "from the caller\n");  // the simulator's own standard streams are the launcher's
      EXPECT_EQ(r.err, "");
      EXPECT_FALSE(xmessage_args());
      std::optional<std::string> record = read_file(simulator_record());
      ASSERT_TRUE(record);
      // argc=5 with the launcher's own path as first argument shows that the simulator gets the
      // launcher's argument vector unchanged and runs in the caller's folder.
      EXPECT_EQ(split_nul(*record), (std::vector<std::string>{
                                        "argc=5", "arg=" + bin_dir() + "/" + d.name, "arg=a", "arg=b c",
                                        "arg=", "arg=-x", "mark=passed on $x \"y\"", "cwd=" + dir_.path()}));
    }
  }
}

TEST_F(LauncherTest, SimulatorSeesTheNameTheLauncherWasCalledBy) {
  for (const Deliverable& d : deliverables) {
    SCOPED_TRACE(d.name);
    clear_share();
    put_fake_simulator(d.path);
    Run_options o = options();
    // bin_dir on PATH lets the bare name resolve; the stubs folder is left out, as no window is
    // expected.
    o.env["PATH"] = bin_dir() + ":/usr/bin:/bin";
    o.env["FAKE_SIMULATOR_STATUS"] = "0";
    // argv[0] is only d.name, with no folder, and the simulator must see exactly that.
    Run_result r = ovra::testing::run({d.name}, o);
    EXPECT_EQ(r.status, 0);
    std::optional<std::string> record = read_file(simulator_record());
    ASSERT_TRUE(record);
    EXPECT_EQ(split_nul(*record).at(1), "arg=" + d.name);
  }
}

TEST_F(LauncherTest, FailedStartIsShownOrFatalByVariant) {
  struct Situation {
    const char* label;
    std::function<void(const std::string&)> prepare;
    std::string code_name;
    std::string position;
  };
  // Each entry gives the error execv is expected to report and the position the bare variant
  // prints for it; 1, 20 and 21 match the BarePrinted table.
  const Situation situations[] = {
      {"folder", [](const std::string& p) { make_dirs(p); }, "EACCES", "1"},
      {"file without execute permission",
       [](const std::string& p) { write_file(p, "#!/bin/sh\nexit 0\n", 0644); }, "EACCES", "1"},
      {"link to a file without execute permission",
       [](const std::string& p) {
         write_file(p + ".real", "#!/bin/sh\nexit 0\n", 0644);
         put_symlink(p + ".real", p);
       },
       "EACCES", "1"},
      {"no executable format",
       [](const std::string& p) { write_file(p, std::string("\x01\x7f\xfe\0 not a program\n", 19), 0755); },
       "ENOEXEC", "21"},
      {"empty file", [](const std::string& p) { write_file(p, "", 0755); }, "ENOEXEC", "21"},
      {"missing interpreter",
       [](const std::string& p) { write_file(p, "#!/nonexistent/interpreter\nexit 0\n", 0755); }, "ENOENT",
       "20"},
  };
  for (const Situation& s : situations) {
    for (const Deliverable& d : deliverables) {
      SCOPED_TRACE(d.name + ": " + s.label);
      clear_share();
      s.prepare(d.path);
      expect_start_failure(d, launch(d), s.code_name, s.position);
    }
  }
}

TEST_F(LauncherTest, CodeOutsideTheKnownListIsNamedByItsNumber) {
  for (const Deliverable& d : deliverables) {
    SCOPED_TRACE(d.name);
    clear_share();
    put_fake_simulator(d.path);
    // An executable held open for writing cannot be started: ETXTBSY.
    int writer = open(d.path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    Run_result r = launch(d);
    // Closed only after launch has returned, so the simulator file stays open for writing through
    // the whole exec attempt.
    close(writer);
    expect_start_failure(d, r, "EUNKNOWNERR 26", "_");
  }
}

TEST_F(LauncherTest, MissingXmessageIsLeftToTheShellsComplaint) {
  Run_options o = options();
  // A folder that does not exist leaves xmessage unreachable through PATH.
  o.env["PATH"] = dir_ / "no-such-folder";
  for (const Deliverable& d : deliverables) {
    SCOPED_TRACE(d.name);
    clear_share();
    Run_result absent = launch(d, {}, o);
    EXPECT_EQ(absent.status, 0);
    EXPECT_EQ(absent.out, "");
    // The launcher still exits with 0; the only trace is the shell's complaint on standard error.
    EXPECT_NE(absent.err.find("xmessage"), std::string::npos) << absent.err;

    // A folder at the simulator path makes exec fail with EACCES.
    make_dirs(d.path);
    Run_result failed = launch(d, {}, o);
    EXPECT_EQ(failed.out, "");
    if (d.guarded) {
      EXPECT_EQ(failed.status, 0);
      EXPECT_NE(failed.err.find("xmessage"), std::string::npos) << failed.err;
    } else {
      EXPECT_EQ(failed.status, 2);
      // The bare variant dies before trying to show a window, so no complaint about xmessage
      // appears.
      EXPECT_EQ(failed.err.find("xmessage"), std::string::npos) << failed.err;
    }
  }
}

TEST_F(LauncherTest, WaitsForTheMessageWindowToEnd) {
  Run_options o = options();
  // The script sleeps this long before writing its record, so a record is only there if the
  // launcher waited for xmessage to end.
  o.env["XMESSAGE_DELAY"] = "0.3";
  // One guarded and one bare launcher for the absent case; the guarded exec-failure window
  // follows.
  for (const Deliverable& d : {deliverables[0], deliverables[1]}) {
    SCOPED_TRACE(d.name);
    clear_share();
    launch(d, {}, o);
    // The stand-in records only after its delay: the record is there only if the launcher waited.
    EXPECT_TRUE(xmessage_args());
  }
  clear_share();
  make_dirs(deliverables[0].path);
  launch(deliverables[0], {}, o);
  EXPECT_TRUE(xmessage_args());
}

TEST_F(LauncherTest, FolderOnTheWayThatMayNotBeSearchedMakesItAbsent) {
  for (const Deliverable& d : deliverables) {
    SCOPED_TRACE(d.name);
    clear_share();
    put_fake_simulator(d.path);
    // Mode 0700 on the simulator's folder, which belongs to the user running the test, blocks the
    // search by any other user id.
    fs::permissions(fs::path(d.path).parent_path(), fs::perms::owner_all);
    Run_result r = launch(d, {}, options());
    ASSERT_EQ(r.status, 7) << "root still starts it";
    // Removed so that expect_unavailable's check for no simulator run is not satisfied by the
    // previous run's record.
    fs::remove(simulator_record());
    Run_options o = options();
    // User 65534 cannot search the folder, so the lookup fails and the launcher must treat the
    // simulator as absent.
    Run_result as_nobody = ovra::testing::run(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", bin_dir() + "/" + d.name}, o);
    expect_unavailable(d, as_nobody);
  }
}

TEST_F(LauncherTest, ShellThatCannotBeStartedIsFatal) {
  // A user id of its own, so that no other process counts against its limit of one.
  for (const Deliverable& d : deliverables) {
    SCOPED_TRACE(d.name);
    clear_share();
    // With a limit of one process for this user id, the launcher itself uses up the limit, so
    // starting the shell for xmessage fails with EAGAIN.
    Run_result r = ovra::testing::run({"prlimit", "--nproc=1", "setpriv", "--reuid=64999", "--regid=64999",
                                       "--clear-groups", bin_dir() + "/" + d.name},
                                      options());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Even the guarded variants end in a fatal Sys_error that carries the whole xmessage command
    // in escaped form.
    EXPECT_EQ(r.err, "Fatal error: exception Sys_error(\"xmessage \\\"\\n   Erreur : " + d.display_name +
                         " ne semble pas disponible !   \\n\\n\\\": Resource temporarily unavailable\")\n");
    EXPECT_FALSE(xmessage_args());
  }
}

/// A process started in the background, killed and reaped if still running at the end.
class Background {
 public:
  // posix_spawn does not search PATH, so argv[0] must be a full path; a failed spawn leaves pid_
  // at -1 and started() false.
  Background(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             posix_spawn_file_actions_t* actions) {
    std::vector<char*> args, vars;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    vars.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0].c_str(), actions, nullptr, args.data(), vars.data()) != 0) pid_ = -1;
  }
  ~Background() {
    // Only a child not yet reaped is killed: once wait_for has reaped it, its pid may belong to
    // another process.
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would kill and reap the same pid a second time.
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool started() const { return pid_ > 0; }
  /// The exit status once the process has ended, polling up to timeout_seconds.
  std::optional<int> wait_for(double timeout_seconds) {
    // Polls every 20 ms and counts only the pauses; a child ended by a signal gets 128 plus the
    // signal number, and after reaping, later calls return the stored status at once.
    for (double waited = 0; !status_; waited += 0.02) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (waited >= timeout_seconds) break;
      timespec pause{0, 20'000'000};
      nanosleep(&pause, nullptr);
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

TEST_F(LauncherTest, RealXmessageWindowIsWaitedFor) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xmessage"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";

  // Xvfb picks a free display itself and writes its number on descriptor 3.
  int display_pipe[2];
  // O_CLOEXEC keeps the pipe out of every other child; dup2 onto descriptor 3 gives Xvfb a copy
  // without that flag.
  ASSERT_EQ(pipe2(display_pipe, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, display_pipe[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Background xvfb({"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24"}, {},
                  &actions);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read sees end of file if Xvfb exits without writing.
  close(display_pipe[1]);
  ASSERT_TRUE(xvfb.started());
  std::string display;
  pollfd ready{display_pipe[0], POLLIN, 0};
  char buffer[32];
  // Reads until a line feed, end of file, or 20 s without data.
  while (display.find('\n') == std::string::npos && poll(&ready, 1, 20'000) == 1) {
    ssize_t count = read(display_pipe[0], buffer, sizeof buffer);
    if (count <= 0) break;
    display.append(buffer, count);
  }
  close(display_pipe[0]);
  ASSERT_NE(display.find('\n'), std::string::npos) << "Xvfb did not start";
  // "1\n" from Xvfb becomes the display ":1".
  display = ":" + display.substr(0, display.find('\n'));

  const Deliverable& d = deliverables[0];
  clear_share();
  const std::string out_path = dir_ / "out", err_path = dir_ / "err";
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // With no simulator under /mnt, this guarded launcher shows its unavailable window through the
  // real xmessage in /usr/bin.
  Background launcher({bin_dir() + "/" + d.name}, {"DISPLAY=" + display, "PATH=/usr/bin:/bin"}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_TRUE(launcher.started());

  Run_options x;
  x.env["DISPLAY"] = display;
  x.timeout_seconds = 20;
  // --sync makes xdotool wait until a window of class Xmessage exists; its first output line is
  // that window's id.
  Run_result found = ovra::testing::run({"xdotool", "search", "--sync", "--class", "Xmessage"}, x);
  ASSERT_EQ(found.status, 0) << found.err;
  std::string window = found.out.substr(0, found.out.find('\n'));
  // An empty optional means the launcher was still running 0.2 s after the window appeared.
  EXPECT_FALSE(launcher.wait_for(0.2)) << "the launcher ended while its window was open";

  Run_result closed = ovra::testing::run({"xdotool", "windowkill", window}, x);
  EXPECT_EQ(closed.status, 0) << closed.err;
  // Once the window is killed, the launcher must end, with status 0.
  EXPECT_EQ(launcher.wait_for(20), 0);
  EXPECT_EQ(read_file(out_path), "");
}

}  // namespace

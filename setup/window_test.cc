// The real set-up window on a private X server, driven with the keyboard as a student would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/process.h"
#include "testsupport/x_session.h"

namespace setup::testing {
namespace {

using ovra::testing::Background_program;
using ovra::testing::Colour_counts;
using ovra::testing::count_colours;
using ovra::testing::Geometry;
using ovra::testing::read_file;
using ovra::testing::screenshot;
using ovra::testing::type_keys;
using ovra::testing::wait_for_window;
using ovra::testing::Wheel;
using ovra::testing::window_geometry;
using ovra::testing::write_file;
using ovra::testing::X_server;
using ovra::testing::xdotool;

const char* const trace_lines =
    "INIT-1\nINIT-2\nINIT-4\nINIT-4b\nINIT-5\nINIT-6\nINIT-7\nINIT-8\nINIT-9\nINIT-10\n";
const char* const main_title = "Configuration Ada OVRA";
const char* const start_line = ";; ada-ovra-start <10000> NE PAS ENLEVER CETTE LIGNE\n";
const char* const end_line = ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE\n";
const char* const callback_failure = "GSourceFunc: callback raised an exception";

using Keys = std::vector<std::string>;

/// Keys that pick option `index` of a question: Tab enters the radio group at its first
/// button, each Down selects the next one (the other answer comes after the options).
Keys pick(int index) {
  Keys keys = {"Tab"};
  for (int i = 0; i < index; ++i) keys.push_back("Down");
  keys.push_back("Return");
  return keys;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

/// Fails the test unless it runs in the test sandbox, where /home and /tmp are private.
void require_sandbox() {
  if (!ovra::testing::in_sandbox()) {
    GTEST_FAIL() << "run through ctest: this test writes under /home and needs the test sandbox";
  }
}

std::string screenshot_path(const std::string& name) {
  const char* build = std::getenv("OVRA_BUILD");
  const std::string dir = std::string(build ? build : ".") + "/screenshots";
  std::filesystem::create_directories(dir);
  return dir + "/" + name + ".png";
}

/// A stand-in `ln`, first on the PATH, that notes its start and then holds the link step, as
/// a slow share can, until the test releases it (or a minute has passed); then the real `ln` runs.
class Held_ln {
 public:
  Held_ln() : dir_("ln") {
    const std::string real_ln = ::access("/usr/bin/ln", X_OK) == 0 ? "/usr/bin/ln" : "/bin/ln";
    std::string script = "#!/bin/sh\n";
    script += ": > '" + started_path() + "'\n";
    script += "i=0\n";
    // The release file goes with the folder when this object does: a missing folder lets it go too.
    script += "while [ ! -e '" + release_path() + "' ] && [ -d '" + dir_.path() +
              "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n";
    script += "exec " + real_ln + " \"$@\"\n";
    write_file(bin_dir() + "/ln", script, 0755);
  }
  Held_ln(const Held_ln&) = delete;
  Held_ln& operator=(const Held_ln&) = delete;
  ~Held_ln() { release(); }

  /// The folder to put first on the PATH.
  std::string bin_dir() const { return dir_ / "bin"; }
  /// Appears when the stand-in has started.
  std::string started_path() const { return dir_ / "started"; }
  /// Lets the stand-in go on with the real `ln`.
  void release() { write_file(release_path(), ""); }

 private:
  std::string release_path() const { return dir_ / "release"; }

  const ovra::testing::Temp_dir dir_;
};

class Setup_window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(require_sandbox());
    x_.emplace();
    char home[] = "/home/studentXXXXXX";
    ASSERT_NE(::mkdtemp(home), nullptr);
    home_ = home;
  }

  /// Starts the set-up program on the private display and waits for its main window;
  /// programs in path_first, when given, come before the usual ones.
  /// Standard output goes to stdout_path when given. The program is started through launcher
  /// (a command and its arguments, such as prlimit) when given.
  void start(const std::string& path_first = "", const std::string& stdout_path = "",
             const std::vector<std::string>& launcher = {}) {
    const char* path = std::getenv("PATH");
    std::string search = path ? path : "/usr/bin:/bin";
    if (!path_first.empty()) search = path_first + ":" + search;
    std::map<std::string, std::string> env = {
        {"DISPLAY", x_->display()}, {"HOME", home_}, {"LC_ALL", "C.UTF-8"}, {"PATH", search}};
    // A sanitizer build's settings reach the program too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) env[name] = value;
    }
    std::vector<std::string> argv = launcher;
    argv.push_back(ovra::testing::bin_dir() + "/setup");
    program_ = std::make_unique<Background_program>(argv, env, stdout_path);
    questions_seen_.clear();
    const auto window = wait_for_window(x_->display(), main_title, {}, *program_);
    ASSERT_TRUE(window) << "no main window; stderr:\n"
                        << program_->err() << "X server on " << x_->display() << ":\n"
                        << x_->log();
    main_window_ = *window;
  }

  /// Waits for the next question dialog and answers it with the keys.
  void answer(const Keys& keys) {
    const auto dialog = wait_for_window(x_->display(), "Question", questions_seen_, *program_);
    ASSERT_TRUE(dialog) << "no question dialog; stderr:\n" << program_->err();
    questions_seen_.insert(*dialog);
    type_keys(x_->display(), *dialog, keys);
  }

  /// Starts the program and answers first year, group "A", so that the sequence runs on into
  /// its link step, where ln holds it.
  void start_held_in_link_step(const Held_ln& ln) {
    ASSERT_NO_FATAL_FAILURE(start(ln.bin_dir()));
    ASSERT_NO_FATAL_FAILURE(answer({"Return"}));  // the first year
    ASSERT_NO_FATAL_FAILURE(answer(pick(0)));     // group "A"
    ASSERT_TRUE(wait_for_path(ln.started_path())) << program_->err();
  }

  /// Polls until the program writes text on standard error, or ends.
  bool wait_for_error_output(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (program_->running() && std::chrono::steady_clock::now() < deadline) {
      if (program_->err().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return program_->err().find(text) != std::string::npos;
  }

  /// Polls until the path exists (a dangling link counts), or the program ends.
  bool wait_for_path(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!exists(path) && program_->running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exists(path);
  }

  /// Screenshots of the main window until the counts please `ready` and two shots in a row
  /// agree, so that the last redraw is in the picture.
  template <typename Ready>
  Colour_counts settled_screenshot(const std::string& name, Ready ready) {
    std::optional<Colour_counts> previous;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const Colour_counts counts = screenshot(x_->display(), main_window_, screenshot_path(name));
      if (ready(counts) && previous == counts) return counts;
      previous = counts;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return previous.value_or(Colour_counts{});
  }

  /// Closes the main window by keyboard and gives the exit status.
  std::optional<int> close_with(const std::string& key) {
    type_keys(x_->display(), main_window_, {key});
    return program_->wait(30);
  }

  bool question_visible() {
    return xdotool(x_->display(), {"search", "--onlyvisible", "--name", "^Question$"}).has_value();
  }

  std::optional<X_server> x_;
  std::string home_;
  std::unique_ptr<Background_program> program_;
  std::string main_window_;
  std::set<std::string> questions_seen_;
};

TEST_F(Setup_window, FirstYearStudentSetsUpTheAccountByKeyboard) {
  const std::string old_emacs = std::string("(setq a 1)\n") +
                                ";; ada-ovra-start <17> NE PAS ENLEVER CETTE LIGNE\n" +
                                "(setq vieux-bloc t)\n" + end_line + "(setq b 2)\n";
  write_file(home_ + "/.emacs", old_emacs);
  write_file(home_ + "/.emacs-copie", "previous backup\n");
  std::filesystem::create_directory(home_ + "/Bureau");

  ASSERT_NO_FATAL_FAILURE(start());
  const Geometry geometry = window_geometry(x_->display(), main_window_);
  EXPECT_GE(geometry.width, 800);
  EXPECT_GE(geometry.height, 300);
  EXPECT_NEAR(geometry.x, (1280 - geometry.width) / 2, 1);
  EXPECT_NEAR(geometry.y, (1024 - geometry.height) / 2, 1);

  ASSERT_NO_FATAL_FAILURE(answer({"Return"}));  // OK untouched: the first year
  ASSERT_NO_FATAL_FAILURE(answer(pick(2)));     // group "C"
  ASSERT_TRUE(wait_for_path(home_ + "/Bureau/partoc")) << program_->err();

  const Colour_counts counts =
      settled_screenshot("success", [](const Colour_counts& c) { return c.green > 0 && c.blue > 0; });
  EXPECT_GT(counts.blue, 100) << "heading";
  EXPECT_GT(counts.green, 100) << "the OK marks";
  EXPECT_EQ(counts.red, 0);

  EXPECT_EQ(read_file(home_ + "/.xdataz"), "1\nC\n");
  EXPECT_EQ(read_file(home_ + "/.emacs-copie"), old_emacs);
  const std::string emacs = read_file(home_ + "/.emacs").value_or("");
  // The lines kept from the old file, one empty line, then the new block last.
  EXPECT_EQ(emacs.rfind(std::string("(setq a 1)\n(setq b 2)\n\n") + start_line, 0), 0u) << emacs;
  EXPECT_NE(emacs.find("\n(setq annee-eleve 1)\n"), std::string::npos) << emacs;
  EXPECT_EQ(emacs.find("vieux-bloc"), std::string::npos) << emacs;
  EXPECT_TRUE(emacs.ends_with(end_line)) << emacs;
  std::error_code error;
  EXPECT_EQ(std::filesystem::read_symlink(home_ + "/Bureau/partoc", error), "/mnt/partoc");
  EXPECT_FALSE(question_visible());

  EXPECT_TRUE(program_->running()) << "the window stays open after the set-up";
  EXPECT_EQ(close_with("Return"), 0) << "Enter activates \"Fermer\"\n" << program_->err();
  EXPECT_EQ(program_->out(), trace_lines);
  EXPECT_EQ(program_->err().find("CRITICAL"), std::string::npos) << program_->err();
}

TEST_F(Setup_window, MessagesAreOnScreenWhileTheSequenceStillWorks) {
  Held_ln ln;
  ASSERT_NO_FATAL_FAILURE(start_held_in_link_step(ln));

  // The sequence is held in its link step: "absent.", "Création" and its " OK " came before.
  const Colour_counts during =
      settled_screenshot("link_step_running", [](const Colour_counts& c) { return c.green > 0; });
  EXPECT_GT(during.blue, 100) << "heading";
  EXPECT_GT(during.green, 0) << "the OK after \"Création\", drawn while ln still runs";
  EXPECT_FALSE(exists(home_ + "/partoc")) << "the picture was taken while ln was held";

  ln.release();
  ASSERT_TRUE(wait_for_path(home_ + "/partoc")) << program_->err();
  const Colour_counts after = settled_screenshot(
      "link_step_done", [&during](const Colour_counts& c) { return c.green > during.green; });
  EXPECT_GT(after.green, during.green) << "the link's OK and the closing one";
  EXPECT_EQ(after.red, 0);

  EXPECT_EQ(read_file(home_ + "/.xdataz"), "1\nA\n");
  const std::string emacs = read_file(home_ + "/.emacs").value_or("");
  EXPECT_EQ(emacs.rfind(start_line, 0), 0u) << "a new .emacs, block only";
  EXPECT_TRUE(emacs.ends_with(end_line)) << emacs;
  std::error_code error;
  EXPECT_EQ(std::filesystem::read_symlink(home_ + "/partoc", error), "/mnt/partoc");
  EXPECT_TRUE(program_->running()) << "the window stays open after the set-up";
  EXPECT_EQ(close_with("Escape"), 0) << program_->err();
  EXPECT_EQ(program_->out(), trace_lines);
  EXPECT_EQ(program_->err().find("CRITICAL"), std::string::npos) << program_->err();
}

// Closed as the window manager closes it while the sequence still works, the window goes; the
// sequence finishes its steps unseen, without a word on standard error, and the program ends.
TEST_F(Setup_window, ClosedWhileTheSequenceWorksSaysNothing) {
  Held_ln ln;
  ASSERT_NO_FATAL_FAILURE(start_held_in_link_step(ln));

  // Escape closes the window as the window manager would; the program takes the key once the
  // link step is over and it lets the main loop run again, with texts still to show.
  type_keys(x_->display(), main_window_, {"Escape"});
  ln.release();
  EXPECT_EQ(program_->wait(30), 0) << program_->err();
  EXPECT_TRUE(exists(home_ + "/partoc"));
  EXPECT_EQ(program_->out(), trace_lines);
  EXPECT_EQ(program_->err(), "");
}

struct Answers {
  const char* name;
  Keys year;
  std::optional<Keys> group;  ///< none: no group question may come
  const char* identity;
  friend void PrintTo(const Answers& answers, std::ostream* out) { *out << answers.name; }
};

class Setup_window_answers : public Setup_window, public ::testing::WithParamInterface<Answers> {};

TEST_P(Setup_window_answers, WriteTheIdentityFile) {
  const Answers& answers = GetParam();
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(answer(answers.year));
  if (answers.group) {
    ASSERT_NO_FATAL_FAILURE(answer(*answers.group));
  }
  // With neither "Bureau" nor "Desktop", the link goes in the home folder; it is the last step.
  ASSERT_TRUE(wait_for_path(home_ + "/partoc")) << program_->err();
  EXPECT_FALSE(question_visible());
  EXPECT_EQ(read_file(home_ + "/.xdataz"), answers.identity);
  EXPECT_EQ(read_file(home_ + "/.emacs").value_or("").rfind(start_line, 0), 0u) << "a new .emacs, block only";
  EXPECT_FALSE(exists(home_ + "/.emacs-copie"));
  // Escape closes the main window as the window manager would: it is destroyed.
  EXPECT_EQ(close_with("Escape"), 0) << program_->err();
  EXPECT_EQ(program_->out(), trace_lines);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, Setup_window_answers,
                         ::testing::Values(Answers{"LastChoiceCounts",
                                                   {"Tab", "Down", "Down", "Up", "Return"},
                                                   std::nullopt,
                                                   "2\n\n"},
                                           Answers{"NotOfTheSchool", pick(5), std::nullopt, "0\n\n"},
                                           Answers{"GroupNotListed", {"Return"}, pick(17), "1\n\n"},
                                           Answers{"GroupYrt", {"Return"}, pick(14), "1\nYRT\n"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct Declined {
  const char* name;
  Keys year;
  std::optional<Keys> group;
  friend void PrintTo(const Declined& declined, std::ostream* out) { *out << declined.name; }
};

class Setup_window_declined : public Setup_window, public ::testing::WithParamInterface<Declined> {};

TEST_P(Setup_window_declined, EndsWithStatusOneAndWritesNothing) {
  const Declined& declined = GetParam();
  write_file(home_ + "/.emacs", "(setq a 1)\n");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(answer(declined.year));
  if (declined.group) {
    ASSERT_NO_FATAL_FAILURE(answer(*declined.group));
  }
  EXPECT_EQ(program_->wait(30), 1);
  EXPECT_EQ(program_->out(), trace_lines);
  EXPECT_FALSE(exists(home_ + "/.xdataz"));
  EXPECT_EQ(read_file(home_ + "/.emacs"), "(setq a 1)\n");
  EXPECT_FALSE(exists(home_ + "/.emacs-copie"));
  EXPECT_FALSE(exists(home_ + "/partoc"));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, Setup_window_declined,
                         ::testing::Values(Declined{"EscapeOnTheYear", {"Escape"}, std::nullopt},
                                           Declined{"CancelOnTheYear", {"alt+c"}, std::nullopt},
                                           Declined{
                                               "CancelOnTheGroup", {"Return"}, Keys{"Tab", "Down", "alt+c"}},
                                           Declined{"EscapeOnTheGroup", {"Return"}, Keys{"Escape"}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Setup_window, FailedSetUpIsLoggedAndLeavesTheWindowOpen) {
  const std::string malformed = "(setq a 1)\n;; ada-ovra-start <17> ada-ovra-end\n";
  write_file(home_ + "/.emacs", malformed);
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(answer(pick(2)));  // third year: no group question
  ASSERT_TRUE(wait_for_error_output(callback_failure)) << program_->err();
  EXPECT_NE(program_->err().find(std::string("setup-CRITICAL **: ")), std::string::npos) << program_->err();
  EXPECT_EQ(program_->err().find("L'installation a échoué"), std::string::npos) << "shown nowhere";

  const Colour_counts counts =
      settled_screenshot("failure", [](const Colour_counts& c) { return c.red > 0; });
  EXPECT_GT(counts.red, 100) << "the error and abandon lines";
  EXPECT_GT(counts.green, 0) << "the read step's OK came first";

  EXPECT_TRUE(program_->running());
  EXPECT_FALSE(question_visible());
  EXPECT_EQ(read_file(home_ + "/.xdataz"), "3\n\n");
  EXPECT_EQ(read_file(home_ + "/.emacs"), malformed);
  EXPECT_FALSE(exists(home_ + "/.emacs-copie"));
  EXPECT_FALSE(exists(home_ + "/partoc"));

  EXPECT_EQ(close_with("Escape"), 0) << program_->err();
  EXPECT_EQ(program_->out(), trace_lines);
  EXPECT_EQ(program_->err().find(callback_failure), program_->err().rfind(callback_failure)) << "logged once";
}

TEST_F(Setup_window, EndOfTheTextStaysInView) {
  write_file(home_ + "/.emacs", "(setq a 1)\n;; ada-ovra-end\n");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(answer(pick(2)));  // third year: no group question
  ASSERT_TRUE(wait_for_error_output(callback_failure)) << program_->err();

  // The abandon lines are the last text, more than the window shows at once: they are in sight.
  const Colour_counts at_end =
      settled_screenshot("end_in_view", [](const Colour_counts& c) { return c.red > 0; });
  EXPECT_GT(at_end.red, 100) << "the error and abandon lines";
  const std::string end_picture = screenshot_path("end_in_view_at_end");
  std::filesystem::copy_file(screenshot_path("end_in_view"), end_picture,
                             std::filesystem::copy_options::overwrite_existing);

  // The text is taller than the view: the wheel turned up finds text above.
  ovra::testing::turn_wheel(x_->display(), main_window_, Wheel::up, 5);
  settled_screenshot("end_in_view_wheel_up", [](const Colour_counts&) { return true; });
  EXPECT_GT(ovra::testing::differing_pixels(end_picture, screenshot_path("end_in_view_wheel_up")), 0)
      << "the text fits the window: nothing here shows where it was scrolled to";

  // Turned down as far as it goes, the wheel comes back to the picture of the end: nothing lies below.
  ovra::testing::turn_wheel(x_->display(), main_window_, Wheel::down, 15);
  const Colour_counts after_wheel =
      settled_screenshot("end_in_view_wheel_down", [](const Colour_counts&) { return true; });
  EXPECT_EQ(after_wheel, at_end);
  EXPECT_EQ(ovra::testing::differing_pixels(end_picture, screenshot_path("end_in_view_wheel_down")), 0)
      << "the wheel found more text below";

  EXPECT_EQ(close_with("Escape"), 0) << program_->err();
}

TEST_F(Setup_window, StandardOutputThatCannotBeWrittenEndsNothing) {
  ASSERT_NO_FATAL_FAILURE(start("", "/dev/full"));
  ASSERT_NO_FATAL_FAILURE(answer(pick(1)));  // second year
  ASSERT_TRUE(wait_for_path(home_ + "/partoc")) << program_->err();
  EXPECT_EQ(read_file(home_ + "/.xdataz"), "2\n\n");
  EXPECT_EQ(read_file(home_ + "/.emacs").value_or("").rfind(start_line, 0), 0u) << "a new .emacs, block only";
  EXPECT_EQ(close_with("Return"), 0) << "closed with \"Fermer\"\n" << program_->err();
  EXPECT_EQ(program_->err(), "");
}

/// A home folder on a file system of its own, size bytes large, unmounted with its holder.
class Small_home {
 public:
  Small_home(const std::string& path, std::size_t size) : path_(path) {
    const std::string options = "size=" + std::to_string(size) + ",mode=755";
    mounted_ = ::mount("ovra-small-home", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  Small_home(const Small_home&) = delete;
  Small_home& operator=(const Small_home&) = delete;
  ~Small_home() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  /// Fills the file system with one file at filler_path, until no byte is left.
  void fill(const std::string& filler_path) const {
    const int fd = ::open(filler_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string zeros(4096, '\0');
    std::size_t step = zeros.size();
    // Large writes first, then single bytes for the last partial page.
    for (;;) {
      const ssize_t written = ::write(fd, zeros.data(), step);
      if (written > 0) continue;
      if (step == 1) break;
      step = 1;
    }
    ::close(fd);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST_F(Setup_window, FullHomeNeverCostsTheStartUpFile) {
  const std::string original = "; my own settings\r\n(setq inhibit-startup-screen t)\n(setq mine 42)";
  const Small_home home(home_, 256 * 1024);
  ASSERT_TRUE(home.mounted());
  write_file(home_ + "/.emacs", original, 0600);
  home.fill(home_ + "/filler");

  // Runs 1 and 2, the natural retry: the new file cannot be written, and the old one stays, the
  // backup the same file under a second name (a hard link).
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(answer(pick(2)));  // third year: no group question
    ASSERT_TRUE(wait_for_error_output(callback_failure)) << program_->err();
    EXPECT_EQ(read_file(home_ + "/.emacs"), original);
    EXPECT_EQ(read_file(home_ + "/.emacs-copie"), original);
    EXPECT_FALSE(exists(home_ + "/partoc"));
    EXPECT_EQ(ovra::testing::names_in(home_),
              (std::vector<std::string>{".emacs", ".emacs-copie", ".xdataz", "filler"}))
        << "no temporary file left";
    EXPECT_EQ(close_with("Escape"), 0) << program_->err();
  }

  // Room again: the set-up goes through, and the backup is the student's file byte for byte.
  std::filesystem::remove(home_ + "/filler");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(answer(pick(2)));
  ASSERT_TRUE(wait_for_path(home_ + "/partoc")) << program_->err();
  EXPECT_EQ(read_file(home_ + "/.emacs-copie"), original);
  const std::string emacs = read_file(home_ + "/.emacs").value_or("");
  EXPECT_EQ(
      emacs.rfind(std::string("; my own settings\r\n(setq inhibit-startup-screen t)\n(setq mine 42)\n\n") +
                      start_line,
                  0),
      0u)
      << emacs;
  EXPECT_TRUE(emacs.ends_with(end_line)) << emacs;
  struct stat status;
  ASSERT_EQ(::stat((home_ + "/.emacs").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u) << "the student's private file stays private";
  EXPECT_EQ(close_with("Escape"), 0) << program_->err();
}

// Under a file-size limit below the new .emacs, the write fails as any other write does: its
// message and the abandon lines in red, the window still open, .emacs as it was beside its
// backup, and no temporary file left.
TEST_F(Setup_window, FileSizeLimitGivesTheWriteError) {
  std::string original;
  while (original.size() < 100 * 1024) original += "(setq mine-" + std::to_string(original.size()) + " t)\n";
  write_file(home_ + "/.emacs", original, 0600);
  ASSERT_NO_FATAL_FAILURE(start("", "", {"/usr/bin/prlimit", "--fsize=65536"}));
  ASSERT_NO_FATAL_FAILURE(answer(pick(2)));  // third year: no group question
  ASSERT_TRUE(wait_for_error_output(callback_failure)) << program_->err();

  const Colour_counts counts =
      settled_screenshot("file_size_limit", [](const Colour_counts& c) { return c.red > 0; });
  EXPECT_GT(counts.red, 100) << "the error and abandon lines";
  EXPECT_TRUE(program_->running());
  EXPECT_EQ(read_file(home_ + "/.emacs"), original);
  EXPECT_EQ(read_file(home_ + "/.emacs-copie"), original);
  EXPECT_EQ(ovra::testing::names_in(home_), (std::vector<std::string>{".emacs", ".emacs-copie", ".xdataz"}))
      << "no temporary file left";
  EXPECT_EQ(close_with("Escape"), 0) << program_->err();
  EXPECT_EQ(program_->out(), trace_lines);
}

TEST(Setup_without_display, ReportsTheUninitialisedToolkit) {
  ASSERT_NO_FATAL_FAILURE(require_sandbox());
  ovra::testing::Run_options options;
  options.clear_env = true;
  const ovra::testing::Temp_dir home("home");
  options.env = {{"HOME", home.path()}, {"PATH", "/usr/bin:/bin"}};
  const auto result = ovra::testing::run({ovra::testing::bin_dir() + "/setup"}, options);
  const std::string printed = "Gtk_init_error(\"gtk_init_check: initialisation de GTK+ impossible\")";
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Uncaught exception: " + printed + "\nFatal error: exception " + printed + "\n");
}

}  // namespace
}  // namespace setup::testing

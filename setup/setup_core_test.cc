// The set-up sequence over a temporary home, in the test sandbox: /mnt is a
// private tmpfs there, so the share's mount point can be made and removed.
#include "setup/setup_core.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "common/error.h"
#include "setup/emacs_block.h"
#include "setup/startup_values.h"
#include "testsupport/child.h"
#include "testsupport/process.h"
#include "testsupport/recording_ui.h"

namespace setup {
namespace {

using ovra::testing::make_dirs;
using ovra::testing::read_file;
using ovra::testing::Scoped_umask;
using ovra::testing::Temp_dir;
using ovra::testing::write_file;
using testing::Recording_ui;
using testing::run_sequence;
using testing::Sequence_run;
using Transcript = std::vector<std::string>;

constexpr uid_t kNobody = 65534;
const std::string kYearQuestion =
    "ask:Bonjour, indiquez votre année à l'OVRA :|Je ne suis pas élève de l'OVRA|1ère année -- KORV 1|"
    "2ème année -- KORV 2 (Brum, ZEPHO, Qwil, Lumbe)|3ème année -- KORV 3 (Brum, ZEPHO, Qwil, Lumbe)|"
    "4ème année (spécialités)|5ème année (spécialités)";
const std::string kGroupQuestion =
    "ask:Indiquez votre groupe :|Mon groupe n'est pas listé|A|B|C|D|E|F|G|H|I|J|K|M|S|Z|YRT|N|QOP";
const std::string kFullSuccess = "print:\nL'installation est réussie, vous pouvez fermer cette fenêtre.\n";
const std::string kAbandon = "error:Abandon : l'installation n'est pas terminée !\n";
const std::string kContact = "error:Contacter votre encadrant.\n";
const std::string kFailed = "Failure: L'installation a échoué.";

/// How a run that a step stopped ends: the step's text, its error, then the two abandon lines.
Transcript abandoned_at(std::string step, std::string error) {
  return {std::move(step), std::move(error), kAbandon, kContact};
}

/// The last count entries of run's transcript; all of them when it holds fewer.
Transcript ending(const Sequence_run& run, std::size_t count) {
  const auto& all = run.transcript;
  return Transcript(all.end() - static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end());
}

std::string joined(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string link_target(const std::string& path) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(path, error);
  return error ? "" : target.string();
}

/// Runs the sequence in a child that has become the user nobody, and that
/// cannot start any process when forbid_new_processes is set.
Sequence_run run_sequence_as_nobody(std::deque<int> answers, bool forbid_new_processes = false) {
  // The child hands back the transcript's entries, then the outcome, each ended by a NUL.
  const ovra::testing::Child_result child = ovra::testing::run_in_child([&answers, forbid_new_processes] {
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      return 3;
    }
    if (forbid_new_processes) {
      const rlimit none{0, 0};
      if (setrlimit(RLIMIT_NPROC, &none) != 0) return 4;
    }
    const std::string bytes = run_sequence(std::move(answers)).bytes();
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 5;
  });
  EXPECT_EQ(child.status, 0) << child.err;
  return Sequence_run::of_bytes(child.out);
}

/// path as an Emacs Lisp string literal.
std::string lisp_string(const std::string& path) {
  std::string literal = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c;
  }
  return literal + "\"";
}

/// Emacs's count of the forms in path, read one by one to its end; its status and complaint when one does not
/// read.
std::string emacs_form_count(const std::string& path) {
  const std::string program = "(with-temp-buffer (insert-file-contents " + lisp_string(path) +
                              ") (set-syntax-table emacs-lisp-mode-syntax-table) (goto-char (point-min)) "
                              "(let ((n 0)) (while (progn (forward-comment (buffer-size)) (not (eobp)))"
                              " (read (current-buffer)) (setq n (1+ n))) (princ (format \"%d\" n))))";
  const auto result = ovra::testing::run({"emacs", "--batch", "-Q", "--eval", program});
  if (result.status != 0) return "status " + std::to_string(result.status) + ": " + result.err;
  return result.out;
}

/// Runs the sequence for home in a process of its own, the questions answered with answers, with
/// the library that stops it or fails one of its calls (testsupport/stop_at_change.cc) set by env.
ovra::testing::Run_result run_stopped_sequence(const std::string& home, const std::vector<int>& answers,
                                               std::map<std::string, std::optional<std::string>> env) {
  std::vector<std::string> argv = {ovra::testing::test_file("setup_sequence_runner")};
  for (int answer : answers) argv.push_back(std::to_string(answer));
  ovra::testing::Run_options options;
  options.env = std::move(env);
  options.env["HOME"] = home;
  options.env["KRB5CCNAME"] = std::nullopt;
  options.env["LD_PRELOAD"] = ovra::testing::test_file("ovra_stop_at_change.so");
  options.env["OVRA_STOP_FOLDER"] = home;
  return ovra::testing::run(argv, options);
}

class SetupCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The share's mount point is only ever made inside the sandbox's private /mnt.
    if (!ovra::testing::in_sandbox()) GTEST_FAIL() << "run through ctest: this test needs the test sandbox";
    in_sandbox_ = true;
    fresh_home();
    make_dirs("/mnt/partoc");
    aim_at_home();
  }

  void TearDown() override {
    if (!in_sandbox_) return;
    std::error_code ignored;
    std::filesystem::remove_all("/mnt/partoc", ignored);
  }

  /// Makes a new empty home, the one before removed; home_ is its path followed by below.
  void fresh_home(const std::string& below = "") {
    home_dir_ = Temp_dir("home");
    home_ = home_dir_.path() + below;
  }

  /// Computes the start-up values for home_ as it now is.
  void aim_at_home(bool krb5 = false) { set_startup_values(compute_startup_values({home_, krb5})); }

  std::string emacs() const { return home_ + "/.emacs"; }
  std::string copie() const { return home_ + "/.emacs-copie"; }

  Temp_dir home_dir_;
  std::string home_;
  bool in_sandbox_ = false;
};

TEST_F(SetupCoreTest, FirstRunWithoutStartUpFile) {
  const Sequence_run run = run_sequence({-1});
  const Transcript expected = {
      kYearQuestion,
      "print:Recherche du fichier " + emacs() + " ... ",
      "print:absent.\n",
      "print:Création",
      "ok",
      "print:Lien partoc sur le bureau.",
      "ok",
      kFullSuccess,
      "ok",
  };
  EXPECT_EQ(run.transcript, expected);
  EXPECT_EQ(run.outcome, "returned");
  EXPECT_EQ(read_file(home_ + "/.xdataz"), "0\n\n");
  EXPECT_EQ(read_file(emacs()), joined(bloc(0)));
  EXPECT_FALSE(read_file(copie()).has_value());
  EXPECT_EQ(link_target(home_ + "/partoc"), "/mnt/partoc");
  EXPECT_EQ(emacs_form_count(emacs()), "15");
  // The check itself tells a file that does not read.
  write_file(home_ + "/broken.el", joined(bloc(0)) + "(setq x (1)\n");
  EXPECT_NE(emacs_form_count(home_ + "/broken.el"), "16");
}

TEST_F(SetupCoreTest, RewriteOfAnExistingStartUpFile) {
  const std::string original =
      "(setq a 1)\n"
      ";; ada-ovra-start <3> NE PAS ENLEVER CETTE LIGNE\n"
      "(setq old t)\n"
      ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE\n"
      "(setq b 2)\n";
  write_file(emacs(), original);
  write_file(copie(), "previous backup");
  aim_at_home(true);
  const Sequence_run run = run_sequence({0, 14});
  const Transcript expected = {
      kYearQuestion,
      kGroupQuestion,
      "print:Recherche du fichier " + emacs() + " ... ",
      "print:trouvé.\n",
      "print:Lecture du fichier " + emacs() + " ",
      "ok",
      "print:Mise à jour du bloc Ada-OVRA ",
      "ok",
      "print:Création de " + copie(),
      "ok",
      "print:Écriture de " + emacs(),
      "ok",
      "print:Lien partoc sur le bureau.",
      "ok",
      kFullSuccess,
      "ok",
  };
  EXPECT_EQ(run.transcript, expected);
  EXPECT_EQ(run.outcome, "returned");
  EXPECT_EQ(read_file(home_ + "/.xdataz"), "1\nYRT\n");
  EXPECT_EQ(read_file(emacs()), "(setq a 1)\n(setq b 2)\n\n" + joined(bloc(1)));
  EXPECT_NE(read_file(emacs())->find("(setq pelko-setup-version 17)\n"), std::string::npos);
  EXPECT_EQ(read_file(copie()), original);
  EXPECT_EQ(emacs_form_count(emacs()), "17");
}

TEST_F(SetupCoreTest, IdentityFileHoldsYearAndGroup) {
  struct Case {
    std::deque<int> answers;
    const char* content;
  };
  const std::vector<Case> cases = {
      {{-1}, "0\n\n"},       {{0, 0}, "1\nA\n"}, {{0, -1}, "1\n\n"}, {{0, 16}, "1\nQOP\n"},
      {{0, 14}, "1\nYRT\n"}, {{2}, "3\n\n"},     {{4}, "5\n\n"},
  };
  for (const auto& c : cases) {
    write_file(home_ + "/.xdataz", "9\nlonger old content\n");
    const Sequence_run run = run_sequence(c.answers);
    EXPECT_EQ(read_file(home_ + "/.xdataz"), c.content);
    EXPECT_EQ(run.transcript[1] == kGroupQuestion, c.answers.front() == 0);
  }
}

TEST_F(SetupCoreTest, UnwritableIdentityFileIsIgnored) {
  make_dirs(home_ + "/.xdataz");
  const Sequence_run run = run_sequence({1});
  EXPECT_EQ(run.outcome, "returned");
  EXPECT_EQ(run.transcript.back(), "ok");
  for (const auto& entry : run.transcript) EXPECT_NE(entry.rfind("error:", 0), 0u) << entry;
  EXPECT_EQ(read_file(emacs()), joined(bloc(2)));
}

TEST_F(SetupCoreTest, RewrittenStartUpFiles) {
  const std::string s = ";; ada-ovra-start <10000> NE PAS ENLEVER CETTE LIGNE";
  const std::string e = ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE";
  struct Case {
    const char* name;
    std::string original;
    std::string kept;  // what stands before the new block
    const char* forms;
  };
  const std::vector<Case> cases = {
      {"empty", "", "", "15"},
      {"no block", "(setq a 1)\n; note\n(setq b 2)\n", "(setq a 1)\n; note\n(setq b 2)\n\n", "17"},
      {"no block, last line empty", "(setq a 1)\n\n", "(setq a 1)\n\n", "16"},
      {"only an old block", s + "\n(x)\n" + e + "\n", "", "15"},
      {"block in the middle", "(a)\n" + s + "\n(x)\n" + e + "\n(b)\n", "(a)\n(b)\n\n", "17"},
      {"two blocks", "(a)\n" + s + "\n" + e + "\n(b)\n(c)\n" + s + "\n(y)\n" + e + "\n(d)\n",
       "(a)\n(b)\n(c)\n(d)\n\n", "19"},
      {"carriage returns", "(a)\r\n" + s + "\r\n(x)\r\n" + e + "\r\n(b)\r\n\r\n", "(a)\r\n(b)\r\n\r\n\n",
       "17"},
      {"last line without line feed", "(a)\n(b)", "(a)\n(b)\n\n", "17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(emacs(), c.original);
    std::filesystem::remove(copie());
    const Sequence_run run = run_sequence({2});
    EXPECT_EQ(run.outcome, "returned");
    EXPECT_EQ(read_file(emacs()), c.kept + joined(bloc(3)));
    EXPECT_EQ(read_file(copie()), c.original);
    EXPECT_EQ(emacs_form_count(emacs()), c.forms);
  }
}

TEST_F(SetupCoreTest, RewritingTwiceGivesTheSameFile) {
  write_file(emacs(), "(a)\r\n(b)");
  run_sequence({3});
  const auto once = read_file(emacs());
  const Sequence_run second = run_sequence({3});
  EXPECT_EQ(second.outcome, "returned");
  EXPECT_EQ(read_file(emacs()), once);
  EXPECT_EQ(read_file(copie()), once);
}

TEST_F(SetupCoreTest, MalformedMarkersLeaveBothFilesUntouched) {
  const std::string s = ";; ada-ovra-start <10000> NE PAS ENLEVER CETTE LIGNE";
  const std::string e = ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(a)\n; ada-ovra-start ada-ovra-end\n", "Debut et fin de bloc sur la meme ligne !"},
      {"(a)\n" + s + "\n(b)\n", "Debut de bloc mais pas de fin de bloc !"},
      {s + "\n" + e + "\n" + e + "\n", "Deux fins de bloc rencontrées !"},
      {e + "\n(a)\n", "Fin de bloc sans debut de bloc"},
  };
  for (const auto& [original, message] : cases) {
    SCOPED_TRACE(message);
    write_file(emacs(), original);
    write_file(copie(), "previous backup");
    const Sequence_run run = run_sequence({-1});
    const Transcript tail =
        abandoned_at("print:Mise à jour du bloc Ada-OVRA ", "error:Failure : " + message + "\n\n");
    EXPECT_EQ(ending(run, tail.size()), tail);
    EXPECT_EQ(run.outcome, kFailed);
    EXPECT_EQ(read_file(emacs()), original);
    EXPECT_EQ(read_file(copie()), "previous backup");
    EXPECT_FALSE(std::filesystem::is_symlink(home_ + "/partoc"));
  }
}

TEST_F(SetupCoreTest, StartUpFileThatIsAFolderCannotBeRead) {
  make_dirs(emacs());
  const Sequence_run run = run_sequence({-1});
  const Transcript expected = {
      kYearQuestion,
      "print:Recherche du fichier " + emacs() + " ... ",
      "print:trouvé.\n",
      "print:Lecture du fichier " + emacs() + " ",
      "error:La lecture du fichier " + emacs() + " a échoué :\nIs a directory\n\n",
      kAbandon,
      kContact,
  };
  EXPECT_EQ(run.transcript, expected);
  EXPECT_EQ(run.outcome, kFailed);
  EXPECT_EQ(read_file(home_ + "/.xdataz"), "0\n\n");
}

TEST_F(SetupCoreTest, BackupThatIsAFolderCannotBeDeleted) {
  write_file(emacs(), "(a)\n");
  make_dirs(copie());
  const Sequence_run run = run_sequence({-1});
  const Transcript tail =
      abandoned_at("print:Création de " + copie(),
                   "error:Impossible d'effacer " + copie() + " :\n" + copie() + ": Is a directory\n");
  EXPECT_EQ(ending(run, tail.size()), tail);
  EXPECT_EQ(run.outcome, kFailed);
  EXPECT_EQ(read_file(emacs()), "(a)\n");
}

TEST_F(SetupCoreTest, UnwritableHomeAsAnUnprivilegedUser) {
  ASSERT_EQ(chmod(home_.c_str(), 0755), 0);
  const Sequence_run run = run_sequence_as_nobody({-1});
  const Transcript tail = {
      "print:absent.\n",
      "print:Création",
      "error:L'écriture du fichier " + emacs() + " a échoué :\n" + emacs() + ": Permission denied\n",
      kAbandon,
      kContact,
  };
  EXPECT_EQ(ending(run, tail.size()), tail);
  EXPECT_EQ(run.outcome, kFailed);
  EXPECT_FALSE(read_file(home_ + "/.xdataz").has_value());
}

TEST_F(SetupCoreTest, UnwritableHomeStopsTheBackup) {
  ASSERT_EQ(chmod(home_.c_str(), 0755), 0);
  write_file(emacs(), "(a)\n", 0644);
  const Sequence_run run = run_sequence_as_nobody({-1});
  const Transcript tail =
      abandoned_at("print:Création de " + copie(),
                   "error:Impossible de copier " + emacs() + " en " + copie() + " :\nPermission denied\n");
  EXPECT_EQ(ending(run, tail.size()), tail);
  EXPECT_EQ(run.outcome, kFailed);
  EXPECT_EQ(read_file(emacs()), "(a)\n");
  EXPECT_EQ(ovra::testing::names_in(home_), (std::vector<std::string>{".emacs"}));
}

// A rewrite that fails leaves .emacs as it was, whatever it is, at every moment, the error shown
// included: it is never moved away, and the backup holds what it was (the same file under a second
// name, or a link with the same target).
TEST_F(SetupCoreTest, FailedRewriteLeavesTheStartUpFileInPlace) {
  std::string original;
  for (int i = 0; i < 300; ++i) original += "(setq mine-" + std::to_string(i) + " t)\n";
  struct Case {
    const char* name;
    bool link;
  };
  const Case cases[] = {
      {"regular file", false},
      {"link", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_home();
    aim_at_home();
    if (c.link) {
      write_file(home_ + "/mine.el", original, 0600);
      ASSERT_EQ(symlink("mine.el", emacs().c_str()), 0);
    } else {
      write_file(emacs(), original, 0600);
    }
    write_file(copie(), "previous backup");
    // The new file, as long as the old one and the block, cannot be written past the file-size limit.
    const ovra::testing::Child_result child = ovra::testing::run_in_child([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
      Recording_ui recorder({2});
      ui_callbacks ui = recorder.callbacks();
      std::string when_shown;  // where .emacs stood at each error shown
      ui.error = [&](const std::string& message) {
        when_shown += read_file(emacs()) == original ? "in place," : "not in place,";
        recorder.callbacks().error(message);
      };
      try {
        setup_core(ui);
      } catch (const ovra::Failure&) {
      }
      for (const auto& entry : recorder.transcript()) std::printf("%s|", entry.c_str());
      std::printf("%s", when_shown.c_str());
      return 0;
    });
    ASSERT_EQ(child.status, 0) << child.err;
    const std::string tail = "print:Création de " + copie() + "|ok|print:Écriture de " + emacs() +
                             "|error:L'écriture du fichier " + emacs() + " a échoué :\nFile too large\n|" +
                             kAbandon + "|" + kContact + "|in place,in place,in place,";
    EXPECT_TRUE(child.out.ends_with(tail)) << child.out;
    EXPECT_EQ(read_file(emacs()), original);
    EXPECT_EQ(std::filesystem::is_symlink(emacs()), c.link);
    EXPECT_EQ(read_file(copie()), original);
    EXPECT_EQ(std::filesystem::is_symlink(copie()), c.link);
    for (const auto& name : ovra::testing::names_in(home_)) {
      EXPECT_EQ(name.find(".emacs."), std::string::npos) << name;
    }
  }
}

TEST_F(SetupCoreTest, UnreadableStartUpFileNamesThePath) {
  ASSERT_EQ(chmod(home_.c_str(), 0755), 0);
  write_file(emacs(), "(a)\n", 0600);
  const Sequence_run run = run_sequence_as_nobody({-1});
  const Transcript tail = abandoned_at(
      "print:Lecture du fichier " + emacs() + " ",
      "error:La lecture du fichier " + emacs() + " a échoué :\n" + emacs() + ": Permission denied\n\n");
  EXPECT_EQ(ending(run, tail.size()), tail);
}

TEST_F(SetupCoreTest, ShellThatCannotStartGivesPartialSuccess) {
  ASSERT_EQ(chown(home_.c_str(), kNobody, kNobody), 0);
  const Sequence_run run = run_sequence_as_nobody({-1}, true);
  const std::string link = home_ + "/partoc";
  const Transcript tail = {
      "print:Lien partoc sur le bureau.",
      "error:Pas de lien sur le bureau :\nSys_error(\"ln -s \\\"/mnt/partoc\\\" \\\"" + link +
          "\\\": Resource temporarily unavailable\")\n\n",
      "print:\nL'installation est réussie pour l'essentiel.\n",
      "print:Vous pouvez éventuellement signaler le problème ci-dessus.\n",
      "print:(Fermez cette fenêtre.)\n",
  };
  EXPECT_EQ(ending(run, tail.size()), tail);
  EXPECT_EQ(run.outcome, "returned");
  EXPECT_EQ(read_file(emacs()), joined(bloc(0)));
}

TEST_F(SetupCoreTest, DesktopLinkGoesToBureauThenDesktopThenHome) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Bureau", "/Bureau"}, {"Desktop", "/Desktop"}, {"", ""}};
  for (const auto& [folder, desktop] : cases) {
    SCOPED_TRACE(folder);
    fresh_home();
    if (!folder.empty()) make_dirs(home_ + "/" + folder);
    aim_at_home();
    run_sequence({-1});
    EXPECT_EQ(link_target(home_ + desktop + "/partoc"), "/mnt/partoc");
  }
}

TEST_F(SetupCoreTest, DesktopPathIsPassedToTheShellAsOneWord) {
  fresh_home("/a \"b\" $HOME `c` \\ ;");
  make_dirs(home_ + "/Bureau");
  aim_at_home();
  const Sequence_run run = run_sequence({-1});
  EXPECT_EQ(run.transcript.back(), "ok");
  EXPECT_EQ(link_target(home_ + "/Bureau/partoc"), "/mnt/partoc");
}

TEST_F(SetupCoreTest, ExistingLinkRunsNoCommand) {
  run_sequence({-1});
  // A second link command would have made a link inside the share's folder.
  const Sequence_run run = run_sequence({-1});
  const Transcript tail = {"print:Lien partoc déjà présent.", "ok", kFullSuccess, "ok"};
  EXPECT_EQ(ending(run, tail.size()), tail);
  EXPECT_FALSE(std::filesystem::exists("/mnt/partoc/partoc"));
}

TEST_F(SetupCoreTest, DanglingLinkOrBureauFileStillEndsInFullSuccess) {
  std::filesystem::remove_all("/mnt/partoc");
  ASSERT_EQ(symlink("/mnt/partoc", (home_ + "/partoc").c_str()), 0);
  const Sequence_run dangling = run_sequence({-1});
  const Transcript tail = {"print:Lien partoc sur le bureau.", "ok", kFullSuccess, "ok"};
  EXPECT_EQ(ending(dangling, tail.size()), tail);
  EXPECT_EQ(link_target(home_ + "/partoc"), "/mnt/partoc");

  fresh_home();
  write_file(home_ + "/Bureau", "not a folder");
  aim_at_home();
  const Sequence_run bureau_file = run_sequence({-1});
  EXPECT_EQ(ending(bureau_file, tail.size()), tail);
  EXPECT_EQ(read_file(home_ + "/Bureau"), "not a folder");
}

/// The call and entry name that the stop library reports on a line of text, a temporary entry's
/// name cut to its fixed start.
std::string stopped_change(const std::string& text) {
  const std::string mark = "stopped before ";
  const auto at = text.find(mark);
  if (at == std::string::npos) return "no stop reported";
  std::string change = text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
  if (const auto temporary = change.find(".tmp"); temporary != std::string::npos) {
    change.resize(temporary + std::string(".tmp").size());
  }
  return change;
}

/// What stands at path: "link to <target text>", the bytes of the file it names, or "missing".
std::string entry_at(const std::string& path) {
  if (std::filesystem::is_symlink(path)) return "link to " + link_target(path);
  return read_file(path).value_or("missing");
}

/// What .emacs-copie is after a stop: the old backup, nothing, or what .emacs was.
enum class Backup { previous, missing, of_emacs };

/// A home of one shape: how .emacs and the old backup stand, what the system refuses there, and
/// every change that the set-up makes to it, in order, with the backup that a stop before that
/// change leaves.
struct Home_shape {
  const char* name;
  std::function<void(const std::string& home, const std::string& mine)> make;
  std::map<std::string, std::optional<std::string>> env;
  std::vector<std::pair<std::string, Backup>> changes;
  const char* target = nullptr;  // the file that .emacs links to, never to be written
};

std::vector<Home_shape> home_shapes() {
  using B = Backup;
  const std::vector<std::pair<std::string, Backup>> second_name = {
      {"open .xdataz", B::previous},        {"write .xdataz", B::previous},
      {"unlink .emacs-copie", B::previous}, {"link .emacs", B::missing},
      {"open .emacs.tmp", B::of_emacs},     {"fchown .emacs.tmp", B::of_emacs},
      {"fchmod .emacs.tmp", B::of_emacs},   {"write .emacs.tmp", B::of_emacs},
      {"rename .emacs.tmp", B::of_emacs},   {"posix_spawn /bin/sh", B::of_emacs},
  };
  std::vector<std::pair<std::string, Backup>> copied(second_name.begin(), second_name.begin() + 4);
  for (const char* call : {"open", "fchown", "fchmod", "write", "rename"}) {
    copied.emplace_back(std::string(call) + " .emacs-copie.tmp", B::missing);
  }
  copied.insert(copied.end(), second_name.begin() + 4, second_name.end());
  std::vector<std::pair<std::string, Backup>> linked(second_name.begin(), second_name.begin() + 3);
  linked.emplace_back("symlink .emacs-copie.tmp", B::missing);
  linked.emplace_back("rename .emacs-copie.tmp", B::missing);
  linked.insert(linked.end(), second_name.begin() + 4, second_name.end());
  std::vector<std::pair<std::string, Backup>> to_backup(second_name.begin(), second_name.begin() + 2);
  for (auto change = second_name.begin() + 4; change != second_name.end(); ++change) {
    to_backup.emplace_back(change->first, B::previous);
  }

  const auto regular = [](const std::string& home, const std::string& mine) {
    write_file(home + "/.emacs", mine, 0600);
    write_file(home + "/.emacs-copie", "previous backup", 0600);
  };
  return {
      {"a regular file", regular, {}, second_name},
      {"the old backup a link to nothing",
       [](const std::string& home, const std::string& mine) {
         write_file(home + "/.emacs", mine, 0600);
         ASSERT_EQ(symlink("gone.el", (home + "/.emacs-copie").c_str()), 0);
       },
       {},
       second_name},
      {"every second name refused", regular, {{"OVRA_FAIL_EVERY", "link .emacs"}}, copied},
      {".emacs a link to a private file",
       [](const std::string& home, const std::string& mine) {
         make_dirs(home + "/dotfiles", 0700);
         write_file(home + "/dotfiles/emacs.el", mine, 0600);
         ASSERT_EQ(symlink("dotfiles/emacs.el", (home + "/.emacs").c_str()), 0);
         write_file(home + "/.emacs-copie", "previous backup", 0600);
       },
       {},
       linked,
       "dotfiles/emacs.el"},
      {".emacs a link to the old backup, which holds the student's lines",
       [](const std::string& home, const std::string& mine) {
         write_file(home + "/.emacs-copie", mine, 0600);
         ASSERT_EQ(symlink(".emacs-copie", (home + "/.emacs").c_str()), 0);
       },
       {},
       to_backup},
  };
}

// The set-up stopped just before each of its changes to the home in turn, as a kill or a logout
// stops it, in every shape of home: .emacs always names the student's file or the complete new
// one, the backup is what was there, nothing or what .emacs was, no file is readable by others when
// the student's was not, and two ordinary runs after the stop end with the student's lines and the
// block once.
TEST_F(SetupCoreTest, StopBeforeAnyChangeKeepsTheStudentsFile) {
  const std::string mine = "; mes réglages\r\n(setq mot-de-passe \"secret\")\n(setq mine 42)";
  const std::string rewritten = mine + "\n\n" + joined(bloc(3));
  const Scoped_umask mask(022);
  for (const Home_shape& shape : home_shapes()) {
    SCOPED_TRACE(shape.name);
    std::vector<std::string> stops;
    for (std::size_t at = 1; at <= shape.changes.size() + 1; ++at) {
      SCOPED_TRACE("stopped before change " + std::to_string(at));
      fresh_home();
      shape.make(home_, mine);
      const std::string emacs_before = entry_at(emacs());
      const std::string backup_before = entry_at(copie());
      auto env = shape.env;
      env["OVRA_STOP_AT"] = std::to_string(at);
      const auto stopped = run_stopped_sequence(home_, {2}, env);
      if (stopped.status == 0) break;
      ASSERT_EQ(stopped.status, 128 + SIGKILL) << stopped.err;
      stops.push_back(stopped_change(stopped.err));
      SCOPED_TRACE(stops.back());

      const auto left = read_file(emacs());
      EXPECT_TRUE(left == mine || left == rewritten) << left.value_or("(missing)");
      if (at <= shape.changes.size()) {
        const Backup backup = shape.changes[at - 1].second;
        EXPECT_EQ(entry_at(copie()), backup == Backup::previous  ? backup_before
                                     : backup == Backup::missing ? "missing"
                                                                 : emacs_before);
      }
      for (const auto& name : ovra::testing::names_in(home_)) {
        struct stat status;
        ASSERT_EQ(lstat((home_ + "/" + name).c_str(), &status), 0);
        if (S_ISREG(status.st_mode) && name.starts_with(".emacs")) {
          EXPECT_EQ(status.st_mode & 077, 0u) << name << " open to others";
        }
      }

      for (int run = 1; run <= 2; ++run) {
        const auto again = run_stopped_sequence(home_, {2}, shape.env);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Sequence_run::of_bytes(again.out).outcome, "returned");
      }
      EXPECT_EQ(read_file(emacs()), rewritten);
      if (shape.target) {
        EXPECT_EQ(read_file(home_ + "/" + shape.target), mine) << "the link's target is never written";
      }
    }
    std::vector<std::string> every_change;
    for (const auto& change : shape.changes) every_change.push_back(change.first);
    EXPECT_EQ(stops, every_change);
  }
}

// Every failure while the backup or the new file is made, the first call on it included, is shown
// with its step's message and abandons, leaves .emacs as it was and no temporary entry behind.
TEST_F(SetupCoreTest, FailureWhileAFileIsMadeLeavesNoTemporaryEntry) {
  const std::string mine = "(setq mine 42)\n";
  enum class Step { backup, write };
  struct Case {
    const char* call;
    bool link;  // .emacs a link to mine.el; else a regular file
    bool second_name_refused;
    Step step;
    bool named;  // the reason follows the path of .emacs
  };
  const Case cases[] = {
      {"fchmod .emacs.tmp", false, false, Step::write, true},
      {"write .emacs.tmp", false, false, Step::write, false},
      {"rename .emacs.tmp", false, false, Step::write, false},
      {"write .emacs.tmp", true, false, Step::write, false},
      {"open .emacs-copie.tmp", false, true, Step::backup, false},
      {"fchmod .emacs-copie.tmp", false, true, Step::backup, false},
      {"write .emacs-copie.tmp", false, true, Step::backup, false},
      {"rename .emacs-copie.tmp", false, true, Step::backup, false},
      {"symlink .emacs-copie.tmp", true, false, Step::backup, false},
      {"rename .emacs-copie.tmp", true, false, Step::backup, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + (c.link ? ", .emacs a link" : ""));
    fresh_home();
    std::vector<std::string> names = {".emacs", ".xdataz"};
    if (c.link) {
      write_file(home_ + "/mine.el", mine, 0600);
      ASSERT_EQ(symlink("mine.el", emacs().c_str()), 0);
      names.push_back("mine.el");
    } else {
      write_file(emacs(), mine, 0600);
    }
    write_file(copie(), "previous backup");
    // Where the backup was made, it stays; else the old one is gone and no new one was made.
    if (c.step == Step::write) names.insert(names.begin() + 1, ".emacs-copie");
    std::map<std::string, std::optional<std::string>> env = {{"OVRA_FAIL_CALL", c.call}};
    if (c.second_name_refused) env["OVRA_FAIL_EVERY"] = "link .emacs";
    const auto run = run_stopped_sequence(home_, {2}, env);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(std::string("failed ") + c.call), std::string::npos) << run.err;

    const std::string reason = (c.named ? emacs() + ": " : "") + "Operation not permitted\n";
    const Transcript tail =
        c.step == Step::backup
            ? abandoned_at("print:Création de " + copie(),
                           "error:Impossible de copier " + emacs() + " en " + copie() + " :\n" + reason)
            : abandoned_at("print:Écriture de " + emacs(),
                           "error:L'écriture du fichier " + emacs() + " a échoué :\n" + reason);
    const Sequence_run sequence = Sequence_run::of_bytes(run.out);
    EXPECT_EQ(ending(sequence, tail.size()), tail);
    EXPECT_EQ(sequence.outcome, kFailed);
    EXPECT_EQ(read_file(emacs()), mine);
    EXPECT_EQ(std::filesystem::is_symlink(emacs()), c.link);
    if (c.step == Step::write) {
      EXPECT_EQ(read_file(copie()), mine);
    }
    EXPECT_EQ(ovra::testing::names_in(home_), names);
  }
}

// Where .emacs cannot get a second name (a file system without hard links, a file the student does
// not own), the backup is a copy, and the set-up goes on. The copy and the new file take the bits
// of .emacs for its group; where that group cannot be given to them, its bits go.
TEST_F(SetupCoreTest, BackupWithoutASecondNameIsACopy) {
  const std::string mine = "(setq mine 42)\n";
  const Scoped_umask mask(022);
  constexpr gid_t kNogroup = 65534;
  struct Case {
    const char* fail;
    mode_t mode;
    gid_t group;
  };
  const Case cases[] = {
      {"link .emacs", 0640, kNogroup},
      {"link .emacs|fchown .emacs", 0600, getgid()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    fresh_home();
    write_file(emacs(), mine, 0640);
    ASSERT_EQ(chown(emacs().c_str(), static_cast<uid_t>(-1), kNogroup), 0);
    const auto run = run_stopped_sequence(home_, {2}, {{"OVRA_FAIL_EVERY", c.fail}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("failed link .emacs"), std::string::npos) << run.err;
    EXPECT_EQ(Sequence_run::of_bytes(run.out).outcome, "returned");
    EXPECT_EQ(read_file(emacs()), mine + "\n" + joined(bloc(3)));
    EXPECT_EQ(read_file(copie()), mine);
    for (const std::string& path : {emacs(), copie()}) {
      struct stat status;
      ASSERT_EQ(stat(path.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, c.mode) << path;
      EXPECT_EQ(status.st_gid, c.group) << path;
    }
  }
}

// A .emacs that is neither a file nor a link (which only root can make) is refused before anything
// changes: reading it again to copy it could wait or never end.
TEST_F(SetupCoreTest, BackupOfADeviceIsRefused) {
  if (mknod(emacs().c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
  }
  write_file(copie(), "previous backup");
  const Sequence_run run = run_sequence({2});
  const Transcript tail =
      abandoned_at("print:Création de " + copie(), "error:Impossible de copier " + emacs() + " en " +
                                                       copie() + " :\nOperation not supported\n");
  EXPECT_EQ(ending(run, tail.size()), tail);
  EXPECT_EQ(run.outcome, kFailed);
  struct stat status;
  ASSERT_EQ(lstat(emacs().c_str(), &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  EXPECT_EQ(read_file(copie()), "previous backup");
}

// A .emacs that is a link keeps its target untouched: the backup is a link with the same target
// text, and the new .emacs a regular file in place of the link.
TEST_F(SetupCoreTest, LinkedStartUpFileIsReplacedAndKeptAsALink) {
  const std::string mine = "(setq mine 42)\n";
  make_dirs(home_ + "/dotfiles", 0700);
  write_file(home_ + "/dotfiles/emacs.el", mine, 0600);
  ASSERT_EQ(symlink("dotfiles/emacs.el", emacs().c_str()), 0);
  const Scoped_umask mask(022);
  const Sequence_run run = run_sequence({2});
  EXPECT_EQ(run.outcome, "returned");
  EXPECT_EQ(link_target(copie()), "dotfiles/emacs.el");
  EXPECT_FALSE(std::filesystem::is_symlink(emacs()));
  EXPECT_EQ(read_file(emacs()), mine + "\n" + joined(bloc(3)));
  EXPECT_EQ(read_file(home_ + "/dotfiles/emacs.el"), mine);
  struct stat status;
  ASSERT_EQ(stat(emacs().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u) << "a private target gives a private file";
}

}  // namespace
}  // namespace setup

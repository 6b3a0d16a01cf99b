#pragma once
// The share, a home folder and a stub gnatmake for the black-box tests of
// ovramake. Only inside the test sandbox, where /mnt and /tmp are private tmpfs.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/process.h"

namespace ovramake::blackbox {

inline const std::string kDepots = "/mnt/partoc/1ere Annee/ADA/Depots/";
inline const std::string kSources = "/mnt/partoc/1ere Annee/ADA/Sources/";
inline const std::string kPelko = kSources + "Pelko";
inline const std::string kFlagsScript = kSources + "no_unison_gtkadaconfig";
inline const std::string kProblemFile = kDepots + "Zinconnus/log/bigpb";
inline const std::string kMobileProblemFile = "/tmp/bigpb";
/// What the fake flags script prints: words split at a blank, a tab and a line end.
inline const std::vector<std::string> kFlagWords = {"-fA", "-fB", "-fC"};

using Env = std::map<std::string, std::optional<std::string>>;

/// What the stub gnatmake saw on its last run.
struct Stub_record {
  std::vector<std::string> args;
  std::string cwd;
  std::string include_path;  ///< "<unset>" when the variable was not set
  std::string objects_path;
};

class Driver_test : public ::testing::Test {
 protected:
  /// A fresh share (groups A, B, S, Z and Zinconnus with log folders, the flags
  /// script), a home whose identity file names group A, a stub gnatmake.
  void SetUp() override;

  /// The options of a run in cwd with a clean environment: PATH (stub first), HOME, USER "etudiant",
  /// TZ three hours east of UTC, then extra (a missing value unsets).
  ovra::testing::Run_options run_options(const Env& extra, const std::string& cwd) const;

  /// Runs an edition (forgetting the stub's last run) with a clean environment: PATH (stub first), HOME, USER
  /// "etudiant", TZ three hours east of UTC, then extra (a missing value unsets).
  ovra::testing::Run_result drive(const Env& extra, const std::string& cwd, bool mobile = false);

  /// The full edition's path, or the mobile one's.
  static std::string driver_path(bool mobile = false);

  /// Writes a source file into the work folder and gives its path.
  std::string write_source(const std::string& name, const std::string& content);

  /// Makes the stub exit with status, or kill its shell when status is "signal".
  void set_stub_status(const std::string& status);

  /// What the stub saw, when it ran during the last drive().
  std::optional<Stub_record> stub_record() const;

  /// The student's log of group G (uid 0), or empty when missing.
  static std::optional<std::string> log_of(const std::string& group);

  /// The start of standard output of every run of an edition started in cwd.
  static std::string start_lines(const std::string& cwd, bool mobile = false);

  /// The PATH of the runs: the stub's folder, then the system's.
  std::string path() const { return stub_dir_ + ":/usr/bin:/bin"; }

  /// The stub's folder, the home and the work folder, removed with the fixture.
  const ovra::testing::Temp_dir stub_folder_{"stub"}, home_folder_{"home"}, work_folder_{"work"};
  const std::string stub_dir_ = stub_folder_.path();
  const std::string home_ = home_folder_.path();
  const std::string work_ = work_folder_.path();
};

/// A correct main program, with the given with clauses before it.
std::string program(const std::string& with_clauses = "");

/// The log line less its stamp and date, which are checked apart.
std::string without_time(const std::string& line);

/// The lines of text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace ovramake::blackbox

/*
 * Tests the Ada with-clause scanner find_acteurs, along with before_dot and last_state. It checks
 * the names returned and the line printed on standard output, the errors for a missing file and
 * for a failed write, the descriptors left open, and whole student programs scanned with strict
 * checks off and then on. The Parse fixture keeps config::verifs off during each test, writes
 * sources into its temporary folder and captures standard output around each scan.
 */
#include "driver/parse.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/config.h"
#include "testsupport/child.h"
#include "testsupport/process.h"

namespace ovramake {
namespace {

using strings = std::vector<std::string>;

// Counts the entries of /proc/self/fd, which include . and .. and the directory's own descriptor.
// Tests only compare two counts, so these fixed extras cancel out.
int open_descriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count;
}

class Parse : public ::testing::Test {
 protected:
  // With verifs off a structure error only ends the scan; with it on, as StudentPrograms shows,
  // the process exits with status 1, which would end the test binary.
  void SetUp() override { config::verifs = false; }
  void TearDown() override { config::verifs = true; }

  std::string write(const std::string& name, const std::string& text) {
    std::filesystem::path path = dir_ / name;
    // The unnamed ofstream is flushed and closed at the end of this statement, so the file is
    // whole before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // find_acteurs on file, with what it printed on standard output.
  strings scan(const std::string& file, std::string& printed) {
    ::testing::internal::CaptureStdout();
    strings result;
    try {
      result = find_acteurs(file);
    } catch (...) {
      printed = ::testing::internal::GetCapturedStdout();
      throw;
    }
    printed = ::testing::internal::GetCapturedStdout();
    return result;
  }

  const ovra::testing::Temp_dir dir_{"parse"};
};

TEST(Before_dot, CutsAtTheFirstDot) {
  EXPECT_EQ(before_dot("Ada.Text_IO"), "Ada");
  EXPECT_EQ(before_dot("Ada.Numerics.Elementary_Functions"), "Ada");
  EXPECT_EQ(before_dot("Tortue"), "Tortue");
  EXPECT_EQ(before_dot(""), "");
}

struct scan_case {
  std::string name;
  std::string source;
  strings acteurs;
};

// Names keep their case and their duplicates. After a structure error, the names seen so far come
// newest first ("with A; with B.C;" gives B, A), and with clauses past the error are not read.
TEST_F(Parse, FindActeursResultsAndPrintedLine) {
  const std::vector<scan_case> cases = {
      {"no with clause", "procedure M is begin null; end M;", {}},
      {"two with clauses",
       "with Ada.Text_IO, Interfaces.C;\nwith Ada.Integer_Text_IO;",
       {"Ada", "Interfaces", "Ada"}},
      {"case as written", "with ADA.Text_IO;", {"ADA"}},
      {"name without dot", "with Tortue;\nprocedure M is begin null; end M;", {"Tortue"}},
      {"structure error after with clauses", "with A; with B.C;\nfunction F return Integer is", {"B", "A"}},
      {"structure error before the first with", "function F is begin null; end F; with A;", {}},
      {"with clause after a structure error", "with A; function F; with B;", {"A"}},
      {"mismatched end name", "with A; procedure M is begin null; end X; with B;", {"A"}},
      {"empty file", "", {}},
  };
  for (const scan_case& c : cases) {
    std::string printed;
    strings got = scan(write("case.adb", c.source), printed);
    EXPECT_EQ(got, c.acteurs) << c.name;
    std::string line;
    // The expected line is the prefix, then each name followed by a space, then a line end, e.g.
    // "... : Ada Interfaces Ada \n"; nothing is printed when no name is found.
    if (!c.acteurs.empty()) {
      line = "[ovramake] acteurs utilises : ";
      for (const std::string& acteur : c.acteurs) line += acteur + " ";
      line += "\n";
    }
    EXPECT_EQ(printed, line) << c.name;
  }
}

// Comparing descriptor counts shows that the failed open leaves nothing open; the message is the
// path, a colon and the system's text.
TEST_F(Parse, MissingFileIsASystemErrorAndPrintsNothing) {
  int before = open_descriptors();
  std::string printed;
  try {
    ::testing::internal::CaptureStdout();
    find_acteurs("nope.adb");
    ADD_FAILURE() << "no error";
  } catch (const ovra::Sys_error& error) {
    EXPECT_EQ(error.message(), "nope.adb: No such file or directory");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(open_descriptors(), before);
}

// A folder with a source's name yields no names and no line, as an empty file would, and its
// descriptor is closed afterwards.
TEST_F(Parse, FolderOpenedAsFileEndsTheScanLikeTheEndOfInput) {
  std::filesystem::create_directories(dir_ / "dossier.adb");
  int before = open_descriptors();
  std::string printed;
  EXPECT_EQ(scan(dir_ / "dossier.adb", printed), strings{});
  EXPECT_EQ(printed, "");
  EXPECT_EQ(open_descriptors(), before);
}

// Covers three ends of a scan: the whole program read, a structure error on a function with no
// body, and an end name that does not match.
TEST_F(Parse, TheFileIsClosedAfterEveryKindOfEnd) {
  int before = open_descriptors();
  std::string printed;
  scan(write("a.adb", "with A; procedure M is begin null; end M;"), printed);
  scan(write("b.adb", "with A; function F;"), printed);
  scan(write("c.adb", "with A; end X;"), printed);
  EXPECT_EQ(open_descriptors(), before);
}

// Writes to /dev/full fail, so the acteurs line cannot be printed, and dup2 in the child leaves
// the test process's output untouched. Status 5 means /dev/full could not be opened; status 3
// means the Sys_error came out, its message sent to standard error.
TEST_F(Parse, WriteErrorOnStandardOutputGoesToTheCaller) {
  std::string file = write("w.adb", "with Ada.Text_IO;");
  ovra::testing::Child_result run = ovra::testing::run_in_child([&] {
    int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) return 5;
    ::dup2(full, 1);
    try {
      find_acteurs(file);
    } catch (const ovra::Sys_error& error) {
      std::fputs(error.message().c_str(), stderr);
      return 3;
    }
    return 0;
  });
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "No space left on device");
}

// An empty step_outcome ends the loop, and last_state returns the record held at that point.
// Ending at the first step gives back the record passed in, main_seen still true. The second run
// pushes 1, 2 and 3 in front and stops at step 4, so the list reads 3, 2, 1.
TEST_F(Parse, LastStateGivesTheRecordItWasGivenWhenTheFirstStepEnds) {
  scan_record given = initial_record;
  given.main_seen = true;
  scan_record got = last_state(
      given, [](const scan_state&) { return step_outcome(); }, initial_state);
  EXPECT_TRUE(got.main_seen);

  int steps = 0;
  scan_record after = last_state(
      initial_record,
      [&](const scan_state& state) -> step_outcome {
        if (++steps > 3) return step_outcome();
        scan_record next = record_of(state);
        next.withs = next.withs.push_front(std::to_string(steps));
        return trad_getact(next);
      },
      initial_state);
  EXPECT_EQ(strings(after.withs.begin(), after.withs.end()), (strings{"3", "2", "1"}));
}

// Whole student programs, with strict checks off and on.
struct program_case {
  std::string file;
  strings acteurs;     // with strict checks off
  std::string strict;  // standard error with strict checks on; empty when the program passes
};

TEST_F(Parse, StudentPrograms) {
  const std::string manual = "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.";
  const std::vector<program_case> cases = {
      {"mission_ok.adb", {"Tortue", "Ada", "Ada"}, ""},
      {"mission_variables.adb",
       {"Ada"},
       "mission_variables.adb:5:4: Les VARIABLES doivent etre definies dans un sous-programme ou juste avant "
       "le begin du programme principal.\n"},
      {"mission_nested.adb",
       {"Pelko", "Ada"},
       "mission_nested.adb:6:7: Cette procedure se situe dans le sous-programme Dessine_tab. Un "
       "sous-programme "
       "ne doit pas se situer dans un autre sous-programme (en 1ere annee en tout cas).\n"},
      {"mission_params.adb",
       {"Ada"},
       "mission_params.adb:3:20: La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure "
       "Mission1 is ...'. " +
           manual + "\n"},
      {"mission_end.adb", {"Ada"}, "mission_end.adb:6:7: missing identifier.\n"},
      {"mission_crlf.adb",
       {"Ada"},
       "mission_crlf.adb:6:1: Cette procedure n'est pas bien placee. " + manual + "\n"},
  };
  std::filesystem::path testdata = std::filesystem::path(__FILE__).parent_path() / "testdata";
  // The positions name the file as it was given: a name relative to the source's folder.
  std::filesystem::path start = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  for (const program_case& c : cases) {
    std::filesystem::copy_file(testdata / c.file, dir_ / c.file,
                               std::filesystem::copy_options::overwrite_existing);
    std::string printed;
    config::verifs = false;
    EXPECT_EQ(scan(c.file, printed), c.acteurs) << c.file;

    // Strict checks run in a child because a structure error exits with status 1 after writing
    // "file:line:column: message" to standard error.
    ovra::testing::Child_result run = ovra::testing::run_in_child([&] {
      config::verifs = true;
      find_acteurs(c.file);
      return 0;
    });
    EXPECT_EQ(run.status, c.strict.empty() ? 0 : 1) << c.file;
    EXPECT_EQ(run.err, c.strict) << c.file;
    // The program ends before the acteurs line when the structure is wrong.
    EXPECT_EQ(run.out, c.strict.empty() ? printed : "") << c.file;
  }
  std::filesystem::current_path(start);
}

}  // namespace
}  // namespace ovramake

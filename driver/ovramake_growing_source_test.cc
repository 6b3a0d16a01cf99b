// ovramake on a source that another program appends to during the compile:
// the scan takes the source as it was when it met its end. The writer is played
// by a preloaded library (testsupport/grow_at_end.cc) that appends the moment
// the driver's read first finds the end of the source.

#include <filesystem>

#include "driver/blackbox_fixture.h"

namespace ovramake::blackbox {
namespace {
namespace fs = std::filesystem;
using ovra::testing::read_file;
using ovra::testing::write_file;

class Growing_source : public Driver_test {
 protected:
  /// The library that appends to the source, as the sandbox shows the build tree.
  static std::string grow_library() { return ovra::testing::test_file("ovra_grow_at_end.so"); }
  /// The log line of a compile of source, of size bytes, less its stamp and date.
  static std::string log_line(const std::string& source, std::size_t size) {
    return "A#etudiant#0# compile " + source + " (" + std::to_string(size) + " bytes) pelko ..   *OK*\n";
  }
};

TEST_F(Growing_source, TextAppendedAfterTheEndWasMetIsNotScanned) {
  ASSERT_TRUE(fs::exists(grow_library()));
  // A second main procedure: a structure error, were it scanned.
  const std::string appended = "\nprocedure Autre is\nbegin\n   null;\nend Autre;\n";
  // Longer than a block read, so that its first bytes are dropped as passed and
  // the fall-back at its end reads them from the file again.
  std::string filler;
  while (filler.size() < 70 * 1024) filler += "mot ";
  struct Case {
    std::string name;
    std::string last_line;
  };
  const Case cases[] = {
      {"comment without line end", "-- " + filler},
      {"string without closing quote", "\"" + filler},
  };
  for (const Case& c : cases) {
    const std::string text = program("with Pelko;\n") + c.last_line;
    const std::string source = write_source("mission1.adb", text);
    Env env = {{"OVRAMAKE_SOURCE", source}, {"OVRAMAKE_VERIFS", "1"}};

    fs::remove(kDepots + "A/log/log_0");
    const auto alone = drive(env, work_);
    ASSERT_EQ(alone.status, 0) << c.name << alone.err;
    ASSERT_TRUE(stub_record()) << c.name;
    EXPECT_EQ(without_time(log_of("A").value_or("")), log_line(source, text.size())) << c.name;

    // The text appended is refused when it is there from the start.
    write_file(source, text + appended);
    fs::remove(kDepots + "A/log/log_0");
    const auto whole = drive(env, work_);
    EXPECT_EQ(whole.status, 1) << c.name;
    EXPECT_TRUE(whole.err.starts_with("mission1.adb:13:1: Cette procedure n'est pas bien placee."))
        << whole.err;

    write_file(source, text);
    fs::remove(kDepots + "A/log/log_0");
    env["LD_PRELOAD"] = grow_library();
    env["OVRA_GROW_PATH"] = source;
    env["OVRA_GROW_TEXT"] = appended;
    const auto grown = drive(env, work_);
    EXPECT_TRUE(read_file(source) == text + appended) << c.name << ": the source did not grow";
    EXPECT_EQ(grown.status, alone.status) << c.name;
    EXPECT_EQ(grown.out, alone.out) << c.name;
    EXPECT_EQ(grown.err, alone.err) << c.name;
    EXPECT_TRUE(stub_record()) << c.name;
    // The log gives the size of the file when it is written, after it grew.
    EXPECT_EQ(without_time(log_of("A").value_or("")), log_line(source, text.size() + appended.size()))
        << c.name;
  }
}

}  // namespace
}  // namespace ovramake::blackbox

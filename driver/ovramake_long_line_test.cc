// ovramake's memory on a source of one very long line: the scan holds a few
// read blocks of it, however long the line and wherever the blocks cut it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/blackbox_fixture.h"

namespace ovramake::blackbox {
namespace {
namespace fs = std::filesystem;

// The driver's peak with all it runs, the shell and the stub included, and
// this process's own memory at the fork: far below the line's length.
constexpr long kFlatPeakKib = 8 * 1024;

// Writes head, then pairs pairs of double quotes, then tail to path, a run at
// a time: this process, whose memory the child starts with, never holds the line.
void write_with_quotes(const std::string& path, const std::string& head, std::size_t pairs,
                       const std::string& tail) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  const std::string run(64 * 1024, '"');
  for (std::size_t left = 2 * pairs; left > 0;) {
    const std::size_t n = std::min(left, run.size());
    out.write(run.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << tail;
  ASSERT_TRUE(out.flush()) << path;
}

using Long_line = Driver_test;

// In a run of quotes the scan stops at every quote; with the literal opening at
// an even offset, every block edge falls between the two quotes of a pair.
TEST_F(Long_line, StringOfDoubledQuotesIsScannedInFlatMemory) {
  const std::size_t pairs = 10'000'000;
  const std::string tail = "\";\nbegin\n   null;\nend Mission1;\n";
  // The opening quote at an even offset, then at an odd one.
  for (const char* blanks : {" ", "  "}) {
    const std::string head =
        std::string("procedure Mission1 is\n   Texte : constant String :=") + blanks + "\"";
    SCOPED_TRACE("opening quote at offset " + std::to_string(head.size() - 1));
    const std::string source = work_ + "/mission1.adb";
    write_with_quotes(source, head, pairs, tail);
    const std::size_t size = head.size() + 2 * pairs + tail.size();
    fs::remove(kDepots + "A/log/log_0");

    const auto run = drive({{"OVRAMAKE_SOURCE", source}, {"OVRAMAKE_VERIFS", "1"}}, work_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(stub_record());
    EXPECT_EQ(without_time(log_of("A").value_or("")),
              "A#etudiant#0# compile " + source + " (" + std::to_string(size) + " bytes)  ..   *OK*\n");
    EXPECT_LT(run.peak_rss_kib, kFlatPeakKib);
  }
}

}  // namespace
}  // namespace ovramake::blackbox

/*
 * Unit tests for the driver's helpers: group code parsing and comparison, reading the group from
 * the second line of a file, the log stamp, date formatting and the login taken from USER. Each
 * test feeds literal inputs and checks exact outputs; ReadGroupe rewrites one file in one
 * temporary folder for each case.
 */
#include "driver/ovramake.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testsupport/process.h"

namespace ovramake {
namespace {

TEST(TrouveGroupe, AcceptsTheFifteenCodesInAnyCaseAndNothingElse) {
  struct Case {
    std::string line;
    std::optional<std::string_view> group;
  };
  // Lower case maps to the upper code; a surrounding blank, a carriage return, an embedded NUL or
  // an extra letter makes the line unknown.
  const Case cases[] = {
      {"a", "A"},
      {"s", "S"},
      {"S", "S"},
      {"z", "Z"},
      {"n", "N"},
      {"m", "M"},
      {" A", std::nullopt},
      {"A ", std::nullopt},
      {"A\r", std::nullopt},
      {"YRT", std::nullopt},
      {"QOP", std::nullopt},
      {"", std::nullopt},
      {"L", std::nullopt},
      {"AB", std::nullopt},
      {std::string("A\0", 2), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(trouve_groupe(c.line), c.group) << '"' << c.line << '"';
}

TEST(MemeGroupe, LowersAsciiLettersOnly) {
  EXPECT_TRUE(meme_groupe("yRt", "YRT"));
  // Bytes above 0x7F are compared as they are, even when they differ only by the case bit.
  EXPECT_FALSE(meme_groupe("\xc9", "\xe9"));
  EXPECT_FALSE(meme_groupe("a", "ab"));
}

TEST(ReadGroupe, TakesTheSecondLineAsItIs) {
  struct Case {
    std::string content;
    std::string group;
  };
  // Nothing past the second line counts, so the third line 'z' is ignored; an empty second line or
  // a trailing carriage return gives Zinconnus, and 4095 x's put the first line end at the 4096th
  // byte.
  const Case cases[] = {
      {"1\nb\n", "B"},
      {"1\nb", "B"},
      {"texte\nk\n", "K"},
      {"1\nA\r\n", "Zinconnus"},
      {"1\n", "Zinconnus"},
      {"1", "Zinconnus"},
      {"", "Zinconnus"},
      {"1\n\nA\n", "Zinconnus"},
      {"1\nYRT\n", "Zinconnus"},
      {"1\n a\n", "Zinconnus"},
      {"0\nm\nz\n", "M"},
      // Lines longer than a read, and a line end on a read's edge.
      {std::string(10000, 'x') + "\nS\n", "S"},
      {std::string(4095, 'x') + "\ns", "S"},
      {"1\nA" + std::string(5000, 'x') + "\n", "Zinconnus"},
  };
  const ovra::testing::Temp_dir dir("groupe");
  for (const Case& c : cases) {
    ovra::testing::write_file(dir / ".xdataz", c.content);
    EXPECT_EQ(read_groupe(dir / ".xdataz"), c.group) << '"' << c.content << '"';
  }
  // A missing file and a folder both read as Zinconnus rather than throwing.
  EXPECT_EQ(read_groupe(dir / "missing/.xdataz"), "Zinconnus");
  EXPECT_EQ(read_groupe(dir.path()), "Zinconnus");
  // A FIFO that nobody writes reads as an empty file rather than waiting for a writer.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  EXPECT_EQ(read_groupe(dir / "fifo"), "Zinconnus");
}

TEST(Stamp, CountsSecondsFromTheLogEpoch) {
  EXPECT_EQ(stamp_at(1195851500), 0);
  EXPECT_EQ(stamp_at(1195851500 + 86400), 86400);
  // One second before the epoch gives -1: earlier times are not clamped.
  EXPECT_EQ(stamp_at(1195851499), -1);
}

TEST(FormatDate, PadsEveryFieldButTheYear) {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 3;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 0;
  // tm_mon counts from zero, so 2 prints as 03.
  EXPECT_EQ(format_date(local), "2024-03-03--09:05:00");
  local.tm_year = 2030 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 31;
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_sec = 58;
  EXPECT_EQ(format_date(local), "2030-12-31--23:59:58");
}

TEST(Getlogin, TakesUserWhateverItsValue) {
  ::setenv("USER", "", 1);
  EXPECT_EQ(getlogin(), "");
  ::setenv("USER", "etudiant", 1);
  EXPECT_EQ(getlogin(), "etudiant");
}

}  // namespace
}  // namespace ovramake

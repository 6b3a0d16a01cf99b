#include "driver/append_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/error.h"
#include "testsupport/process.h"

namespace ovramake {
namespace {

TEST(AppendFile, CreatesWithUmaskAndAppendsWithoutTruncating) {
  const std::string dir = ovra::testing::temp_dir("append");
  const std::string path = dir + "/log_1000";
  mode_t saved = ::umask(022);
  {
    Append_file file(path);
    file.append("un ");
  }
  ::umask(saved);
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  Append_file(path).append("deux\n");
  EXPECT_EQ(ovra::testing::read_file(path), "un deux\n");
  std::filesystem::remove_all(dir);
}

TEST(AppendFile, OpenErrorNamesThePath) {
  const std::string dir = ovra::testing::temp_dir("append");
  const std::string path = dir + "/absent/log";
  try {
    Append_file file(path);
    FAIL() << "opened " << path;
  } catch (const ovra::Sys_error& error) {
    EXPECT_EQ(error.message(), path + ": No such file or directory");
  }
  std::filesystem::remove_all(dir);
}

TEST(AppendFile, WriteErrorCarriesTheSystemMessageAlone) {
  Append_file file("/dev/full");
  try {
    file.append("x");
    FAIL() << "wrote to /dev/full";
  } catch (const ovra::Sys_error& error) {
    EXPECT_EQ(error.printed(), "Sys_error(\"No space left on device\")");
  }
}

}  // namespace
}  // namespace ovramake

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
  const ovra::testing::Temp_dir dir("append");
  const std::string path = dir / "log_1000";
  {
    const ovra::testing::Scoped_umask mask(022);
    Append_file file(path);
    file.append("un ");
  }
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  Append_file(path).append("deux\n");
  EXPECT_EQ(ovra::testing::read_file(path), "un deux\n");
}

TEST(AppendFile, OpenErrorNamesThePath) {
  const ovra::testing::Temp_dir dir("append");
  const std::string path = dir / "absent/log";
  try {
    Append_file file(path);
    FAIL() << "opened " << path;
  } catch (const ovra::Sys_error& error) {
    EXPECT_EQ(error.message(), path + ": No such file or directory");
  }
}

// What may be planted in a folder that a whole group can write: the file is
// kept only when it is a regular file or a character device, never followed
// through a link, and the open never waits.
TEST(AppendFile, RefusesWhatIsPlantedInPlaceOfTheFile) {
  namespace fs = std::filesystem;
  const ovra::testing::Temp_dir dir("append");
  const std::string victim = dir / "victim";
  ovra::testing::write_file(victim, "intact\n");
  fs::create_symlink(victim, dir / "link");
  fs::create_symlink(dir / "absent", dir / "dangling");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  fs::create_directory(dir / "folder");
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {"link", "Too many levels of symbolic links"},
      {"dangling", "Too many levels of symbolic links"},
      {"fifo", "No such device or address"},
      {"folder", "Is a directory"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    try {
      Append_file(path).append("x");
      ADD_FAILURE() << "wrote to " << c.name;
    } catch (const ovra::Sys_error& error) {
      EXPECT_EQ(error.message(), path + ": " + c.reason);
    }
  }
  EXPECT_EQ(ovra::testing::read_file(victim), "intact\n");
  EXPECT_FALSE(fs::exists(dir / "absent"));

  // A FIFO that someone reads opens without waiting, and is refused all the same.
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  try {
    Append_file(dir / "fifo").append("x");
    ADD_FAILURE() << "wrote to a FIFO";
  } catch (const ovra::Sys_error& error) {
    EXPECT_EQ(error.message(), dir.path() + "/fifo: No such device or address");
  }
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0);
  ::close(reader);

  // Links in the folders above the file are followed, and a device is written.
  fs::create_symlink(dir / "folder", dir / "above");
  Append_file(dir / "above/log").append("ok\n");
  EXPECT_EQ(ovra::testing::read_file(dir / "folder/log"), "ok\n");
  Append_file("/dev/null").append("rien\n");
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

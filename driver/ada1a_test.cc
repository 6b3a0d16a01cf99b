/*
 * Checks the path split against dirname and basename results for plain, absolute, repeated-slash,
 * trailing-slash and empty paths. It also checks the executable name and the quoting in the
 * compile command.
 */
#include "driver/ada1a.h"

#include <gtest/gtest.h>

namespace ovramake {
namespace {

TEST(SplitSourcePath, FollowsDirnameAndBasename) {
  struct Case {
    std::string path, dir, name;
  };
  const Case cases[] = {
      {"mission1.adb", ".", "mission1.adb"},
      {"tp/mission1.adb", "tp", "mission1.adb"},
      {"../tp2/mission1.adb", "../tp2", "mission1.adb"},
      {"/mission1.adb", "/", "mission1.adb"},
      {"//mission1.adb", "/", "mission1.adb"},
      {"/a/b//mission1.adb", "/a/b", "mission1.adb"},
      {"a/", ".", "a"},
      {"a/b///", "a", "b"},
      {"/", "/", "/"},
      {"//", "/", "/"},
      {"", ".", "."},
      {".", ".", "."},
      {"a b/c d.adb", "a b", "c d.adb"},
  };
  for (const Case& c : cases) {
    Source_path split = split_source_path(c.path);
    EXPECT_EQ(split.dir, c.dir) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
  }
}

TEST(ExeName, DropsTheSuffixAndAddsExe) {
  EXPECT_EQ(exe_name_of("mission1.adb"), "mission1-exe");
  // ".adb" alone leaves an empty stem, so only "-exe" remains.
  EXPECT_EQ(exe_name_of(".adb"), "-exe");
}

TEST(CompileCommand, QuotesTheNamesAndNotTheShellText) {
  EXPECT_EQ(compile_command("mission1-exe", "mission1.adb", ""),
            "gnatmake -o \"mission1-exe\" \"mission1.adb\" "
            "`/mnt/partoc/1ere\\ Annee/ADA/Sources/no_unison_gtkadaconfig`  -largs -no-pie");
  EXPECT_EQ(compile_command("a\"$`\\ b-exe", "a\"$`\\ b.adb", " -lx \"y z\""),
            "gnatmake -o \"a\\\"\\$\\`\\\\ b-exe\" \"a\\\"\\$\\`\\\\ b.adb\" "
            "`/mnt/partoc/1ere\\ Annee/ADA/Sources/no_unison_gtkadaconfig`  -lx \"y z\" -largs -no-pie");
}

}  // namespace
}  // namespace ovramake

/*
 * Checks the Emacs block helpers against real files: bloc's lines and markers, the marker tests,
 * read_lines, remove_block's walk and its errors, and create's output, permissions and failures.
 * Most tests build files in a Temp_dir, pass them through read_lines and remove_block, and inspect
 * the result either with lines_of or by reading the written file back. The fixture sets the
 * startup values before each test because bloc reads them. Failures of create are seen through a
 * Recording_ui transcript and the ovra::Failure that abort surfaces as. The test that stops a
 * write runs create in a child process under a file-size limit.
 */
#include "setup/emacs_block.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/error.h"
#include "common/file_descriptor.h"
#include "setup/startup_values.h"
#include "testsupport/child.h"
#include "testsupport/process.h"
#include "testsupport/recording_ui.h"

namespace setup {
namespace {

using ovra::testing::make_dirs;
using ovra::testing::names_in;
using ovra::testing::read_file;
using ovra::testing::Scoped_umask;
using ovra::testing::Temp_dir;
using ovra::testing::write_file;
using testing::Recording_ui;

class EmacsBlockTest : public ::testing::Test {
 protected:
  // bloc takes its version and course folder from the startup values, so each test starts from the
  // same ones; with these, the expected block below carries version 10000.
  void SetUp() override { set_startup_values(compute_startup_values({"/nowhere", false})); }
};

/// Lines in file order, as read_lines gives them for remove_block's walk from the last.
Lines_last_first last_first(const Lines& file_order) { return Lines_last_first(Line_buffer(file_order)); }

/// The lines held, first line first, one by one.
Lines lines_of(const Line_buffer& buffer) {
  Lines lines;
  const std::string& bytes = buffer.bytes();
  // Splits at each line feed and relies on every line in a Line_buffer being followed by its feed.
  // For "a\nb\n": begin 0 gives "a", begin 2 gives "b", and begin 4 ends the loop.
  for (std::size_t begin = 0; begin < bytes.size();) {
    const std::size_t feed = bytes.find('\n', begin);
    lines.push_back(bytes.substr(begin, feed - begin));
    begin = feed + 1;
  }
  return lines;
}

/// The lines that read_lines gives for a file of content, in file order.
Lines read_content(const std::string& content) {
  const Temp_dir folder("read");
  const std::string path = folder / "f";
  write_file(path, content);
  ovra::File_descriptor file(::open(path.c_str(), O_RDONLY));
  // The lines come from a real file through a real descriptor; file_order gives up the buffer, and
  // lines_of splits it back into strings for comparison.
  return lines_of(read_lines(file.get()).file_order());
}

TEST_F(EmacsBlockTest, BlocHasTheThirtyOneLines) {
  const Lines expected = {
      ";; ada-ovra-start <10000> NE PAS ENLEVER CETTE LIGNE",
      ";;",
      "   (custom-set-variables",
      " '(cua-mode t nil (cua-base))",
      " '(hi-lock-mode t t (hi-lock))",
      " '(custom-enabled-themes '(adwaita))",
      " '(inhibit-startup-screen t)",
      " '(display-line-numbers t)",
      " '(save-abbrevs nil))",
      "",
      " (add-to-list 'default-frame-alist '(height . 42))",
      " (add-to-list 'default-frame-alist '(width . 92))",
      "",
      "(global-hi-lock-mode 1)",
      "(global-font-lock-mode 1)",
      "",
      "(setq-default cursor-type 'bar)",
      "(setq column-number-mode t)",
      "(delete-selection-mode 1)",
      "",
      "(global-set-key [insert] (lambda () (interactive)))",
      "(global-set-key [(control p)] 'dabbrev-expand)",
      "",
      "(setq annee-eleve 0)",
      "(setq pelko-setup-version 10000)",
      "(setq message-ennuyeux 't)",
      "",
      "(add-to-list 'load-path \"/mnt/partoc/1ere Annee/ADA/Emacs/\")",
      "(load \"ada-ovra\")",
      ";;",
      ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE",
  };
  // With the fixture's values and year 0, the year shows in the annee-eleve line, and version
  // 10000 shows both in the start marker and in the version line.
  EXPECT_EQ(bloc(0), expected);
}

TEST_F(EmacsBlockTest, BlocCarriesTheYearAndTheCurrentVersion) {
  set_startup_values(compute_startup_values({"/nowhere", true}));
  const Lines block = bloc(3);
  ASSERT_EQ(block.size(), 31u);
  EXPECT_EQ(block[0], ";; ada-ovra-start <17> NE PAS ENLEVER CETTE LIGNE");
  EXPECT_EQ(block[23], "(setq annee-eleve 3)");
  EXPECT_EQ(block[24], "(setq pelko-setup-version 17)");
  EXPECT_TRUE(is_start_line(block.front()));
  EXPECT_TRUE(is_end_line(block.back()));
  // Only the first and last lines are markers, so remove_block can take out a whole block without
  // meeting a malformed marker inside it.
  for (std::size_t i = 1; i + 1 < block.size(); ++i) {
    EXPECT_FALSE(is_start_line(block[i]) || is_end_line(block[i])) << block[i];
  }
}

TEST_F(EmacsBlockTest, MarkerTestsLookForTheLowerCaseKeywordAnywhere) {
  struct Case {
    std::string line;
    bool start, end;
  };
  // A keyword counts as a lower-case substring anywhere in the line. One inside a load path
  // counts, an upper-case or truncated one does not, a trailing carriage return does not hide it,
  // and one line can hold both keywords.
  const std::vector<Case> cases = {
      {";; ada-ovra-start <10000> NE PAS ENLEVER CETTE LIGNE", true, false},
      {";; ada-ovra-start <3> NE PAS ENLEVER CETTE LIGNE", true, false},
      {"(load \"/x/ada-ovra-start.el\")", true, false},
      {"ada-ovra-start", true, false},
      {";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE", false, true},
      {"ada-ovra-end\r", false, true},
      {"ada-ovra-start ada-ovra-end", true, true},
      {";; ADA-OVRA-START", false, false},
      {"ada-ovra-star", false, false},
      {"ada-ovra", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_start_line(c.line), c.start) << c.line;
    EXPECT_EQ(is_end_line(c.line), c.end) << c.line;
  }
}

TEST_F(EmacsBlockTest, ReadLinesGivesByteLines) {
  struct Case {
    std::string content;
    Lines file_order;
  };
  // A missing last line feed still gives a line, and a lone "\n" gives one empty line. The last
  // case needs an explicit length of 7 because its literal holds a NUL byte, which must survive
  // into the line.
  const std::vector<Case> cases = {
      {"", {}},
      {"a\n", {"a"}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"x\n\ny\n", {"x", "", "y"}},
      {"a\r\nb\r\n", {"a\r", "b\r"}},
      {"\r\n", {"\r"}},
      {"\r", {"\r"}},
      {std::string("\xe9t\xc3\xa9\0z\n", 7), {std::string("\xe9t\xc3\xa9\0z", 6)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_content(c.content), c.file_order) << ovra::quoted_literal(c.content);
  }
}

TEST_F(EmacsBlockTest, ReadLinesKeepsLinesAcrossReadChunks) {
  // 5000 short lines are followed by two 200000-byte lines, the last without a line feed, so lines
  // of many lengths meet read_lines's reads and the trailing bytes form a line.
  const std::string long_line(200000, 'x');
  std::string content;
  Lines file_order;
  for (int i = 0; i < 5000; ++i) {
    file_order.push_back("line " + std::to_string(i));
    content += file_order.back() + "\n";
  }
  file_order.push_back(long_line);
  content += long_line + "\n" + long_line;
  file_order.push_back(long_line);
  EXPECT_EQ(read_content(content), file_order);
}

TEST_F(EmacsBlockTest, ReadLinesOfAFolderFailsWithTheReasonAlone) {
  const Temp_dir empty("folder");
  // Opening a folder read-only succeeds; it is the read that fails, and the Sys_error message is
  // the system's text alone, without the path that create's messages below carry.
  ovra::File_descriptor folder(::open(empty.path().c_str(), O_RDONLY));
  try {
    read_lines(folder.get());
    FAIL() << "no error";
  } catch (const ovra::Sys_error& error) {
    EXPECT_EQ(error.message(), "Is a directory");
  }
}

TEST_F(EmacsBlockTest, RemoveBlockKeepsTheLinesOutsideEveryBlock) {
  const std::string s = ";; ada-ovra-start <10000> NE PAS ENLEVER CETTE LIGNE";
  const std::string old_s = ";; ada-ovra-start <3> NE PAS ENLEVER CETTE LIGNE";
  const std::string e = ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE";
  struct Case {
    const char* name;
    Lines file_order;
    Lines expected;
  };
  // Each call starts outside any block with nothing kept after. Markers inside other text still
  // open and close blocks. In the last case the marker lines with carriage returns go, while the
  // lone "\r" line stays.
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"no block", {"a", "", "b"}, {"a", "", "b"}},
      {"block alone", {s, "x", e}, {}},
      {"block in the middle", {"a", s, "x", "y", e, "b"}, {"a", "b"}},
      {"older version", {"a", old_s, "x", e}, {"a"}},
      {"two blocks", {"a", s, "x", e, "b", "c", old_s, "y", e, "d"}, {"a", "b", "c", "d"}},
      {"empty block", {s, e, "z"}, {"z"}},
      {"markers amid text", {"a", "(x \"ada-ovra-start\")", "in", "; ada-ovra-end here", "b"}, {"a", "b"}},
      {"carriage returns", {"a\r", s + "\r", "x\r", e + "\r", "\r"}, {"a\r", "\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines_of(remove_block(false, {}, last_first(c.file_order))), c.expected);
  }
  // The kept lines come after the lines found outside the blocks, in their given order.
  EXPECT_EQ(lines_of(remove_block(false, {"k1", "k2"}, last_first({"a", s, e, "b"}))),
            (Lines{"a", "b", "k1", "k2"}));
}

TEST_F(EmacsBlockTest, RemoveBlockNamesTheFirstMalformedMarkerFromTheEnd) {
  const std::string s = ";; ada-ovra-start <10000> NE PAS ENLEVER CETTE LIGNE";
  const std::string e = ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE";
  const std::string both = "ada-ovra-start ada-ovra-end";
  struct Case {
    const char* name;
    Lines file_order;
    const char* message;
  };
  // Walked from the last line: "end, start" meets s while outside a block, so it is a start
  // without an end; "start, end, end" meets the second e while still inside a block; "lone end"
  // and "end, start, end" reach the first line inside a block that an end opened.
  const std::vector<Case> cases = {
      {"both keywords outside", {"a", both, "b"}, "Debut et fin de bloc sur la meme ligne !"},
      {"both keywords inside", {s, both, e}, "Debut et fin de bloc sur la meme ligne !"},
      {"start, start, end", {s, "x", s, "y", e}, "Debut de bloc mais pas de fin de bloc !"},
      {"lone start", {"a", s, "b"}, "Debut de bloc mais pas de fin de bloc !"},
      {"end, start", {e, s}, "Debut de bloc mais pas de fin de bloc !"},
      {"start, end, end", {s, "x", e, "y", e}, "Deux fins de bloc rencontrées !"},
      {"lone end", {"a", e, "b"}, "Fin de bloc sans debut de bloc"},
      {"end, start, end", {e, s, e}, "Fin de bloc sans debut de bloc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      remove_block(false, {}, last_first(c.file_order));
      ADD_FAILURE() << "no failure";
    } catch (const ovra::Failure& failure) {
      EXPECT_EQ(failure.message(), c.message);
    }
  }
}

TEST_F(EmacsBlockTest, RemoveBlockWalksAMillionLines) {
  Lines file_order(1000000, "(setq x 1)");
  file_order[10] = ";; ada-ovra-start";
  file_order[999990] = ";; ada-ovra-end";
  EXPECT_EQ(lines_of(remove_block(false, {}, last_first(file_order))).size(), 1000000u - 999981u);
}

TEST_F(EmacsBlockTest, RewriteOfAReadFileKeepsTheBytesOutsideTheBlocks) {
  const std::string s = ";; ada-ovra-start <3> NE PAS ENLEVER CETTE LIGNE";
  const std::string e = ";; ada-ovra-end NE PAS ENLEVER CETTE LIGNE";
  // 2 MiB of line feeds before the block, so any lost or merged empty line would change the length
  // of the result.
  const std::string many(1 << 21, '\n');
  struct Case {
    const char* name;
    std::string content;
    std::string written;  // with the one-line block "B" after the kept lines
  };
  // "empty lines around a block" keeps three empty lines, and because the last of them is empty no
  // separator comes before B, giving "\n\n\nB\n". In "kept last line without line feed", of_bytes
  // adds the feed to "a", then one empty line comes before B.
  const std::vector<Case> cases = {
      {"empty file", "", "B\n"},
      {"nothing kept", s + "\nx\n" + e + "\n", "B\n"},
      {"block first", s + "\nx\n" + e + "\na\nb\n", "a\nb\n\nB\n"},
      {"block last without line feed", "a\n" + s + "\n" + e, "a\n\nB\n"},
      {"kept last line without line feed", s + "\n" + e + "\na", "a\n\nB\n"},
      {"adjacent blocks", "a\n" + s + "\n" + e + "\n" + s + "\nx\n" + e + "\nb\n", "a\nb\n\nB\n"},
      {"runs between blocks",
       "a\n" + s + "\n" + e + "\nb\nc\n" + s + "\nx\n" + e + "\n\nd\n" + s + "\n" + e + "\n",
       "a\nb\nc\n\nd\n\nB\n"},
      {"empty lines around a block", "\n\n" + s + "\n" + e + "\n\n", "\n\n\nB\n"},
      {"any byte", std::string("\0\r\xff\n", 4) + s + "\n" + e + "\r\nz\r",
       std::string("\0\r\xff\n", 4) + "z\r\n\nB\n"},
      {"megabytes of empty lines", many + s + "\nx\n" + e + "\na", many + "a\n\nB\n"},
  };
  const Temp_dir dir("rewrite");
  const std::string& folder = dir.path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(folder + "/in", c.content);
    ovra::File_descriptor in(::open((folder + "/in").c_str(), O_RDONLY));
    // The kept lines of the read file and a one-line block "B" are written as two blocks.
    const Line_buffer blocks[] = {remove_block(false, {}, read_lines(in.get())), Line_buffer(Lines{"B"})};
    Recording_ui ui;
    create(ui.callbacks(), folder + "/out", blocks, Other_entry::replaced);
    EXPECT_EQ(read_file(folder + "/out"), c.written);
  }
}

TEST_F(EmacsBlockTest, CreateWritesBlocksWithOneEmptyLineBetween) {
  struct Case {
    const char* name;
    std::vector<Lines> blocks;
    std::string expected;
  };
  // The separators themselves do not count as the last line written. In "empty middle block" the
  // empty block writes nothing and "a" is still the last line, so a second separator comes before
  // b. In "empty block after an empty line" the last line stays "", so no separator is added. No
  // separator comes before the first written line.
  const std::vector<Case> cases = {
      {"no block", {}, ""},
      {"one block", {{"a", "b"}}, "a\nb\n"},
      {"two blocks", {{"a"}, {"b"}}, "a\n\nb\n"},
      {"first ends empty", {{"a", ""}, {"b"}}, "a\n\nb\n"},
      {"empty first block", {{}, {"b"}}, "b\n"},
      {"empty middle block", {{"a"}, {}, {"b"}}, "a\n\n\nb\n"},
      {"empty last block", {{"a"}, {}}, "a\n\n"},
      {"empty block after an empty line", {{"a", ""}, {}, {"b"}}, "a\n\nb\n"},
      {"lone carriage return is not empty", {{"a\r", "\r"}, {"b"}}, "a\r\n\r\n\nb\n"},
      {"starts empty", {{""}, {"b"}}, "\nb\n"},
  };
  const Temp_dir dir("create");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "f";
    Recording_ui ui;
    // The path is absent or a regular file here, so the Other_entry choice does not come into
    // play, and an empty transcript shows that success reports nothing.
    create(ui.callbacks(), path, c.blocks, Other_entry::written_through);
    EXPECT_EQ(read_file(path), c.expected);
    EXPECT_TRUE(ui.transcript().empty());
  }
}

TEST_F(EmacsBlockTest, CreateTruncatesAndGivesNewFiles0666LessTheUmask) {
  const Temp_dir dir("create");
  const std::string& folder = dir.path();
  Recording_ui ui;
  {
    // 0666 less 027 gives 0640 for the new file; with mask 0 the second file gets all of 0666.
    const Scoped_umask mask(027);
    create(ui.callbacks(), folder + "/new", {{"x"}}, Other_entry::written_through);
  }
  {
    const Scoped_umask mask(0);
    create(ui.callbacks(), folder + "/open", {{"x"}}, Other_entry::written_through);
  }
  struct stat status;
  ASSERT_EQ(stat((folder + "/new").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  ASSERT_EQ(stat((folder + "/open").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0666u);

  // The 100000-byte file shrinks to the 6 bytes written, so none of the old content survives.
  write_file(folder + "/old", std::string(100000, 'z'));
  create(ui.callbacks(), folder + "/old", {{"short"}}, Other_entry::written_through);
  EXPECT_EQ(read_file(folder + "/old"), "short\n");
}

TEST_F(EmacsBlockTest, CreateShowsTheErrorAndAborts) {
  const Temp_dir dir("create");
  const std::string& folder = dir.path();
  const std::string missing = folder + "/no/such/.emacs";
  // A link of the test's own to a device that is always full: a fault that replaced the entry
  // rather than write through it would replace only the link, never the machine's device.
  const std::string full = folder + "/full";
  // written_through sends the write on to the device, which fails with ENOSPC; that reason shows
  // without a path, while the missing folder's reason carries it.
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {missing, missing + ": No such file or directory"},
      {full, "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Recording_ui ui;
    try {
      create(ui.callbacks(), c.path, {{"a"}, bloc(1)}, Other_entry::written_through);
      ADD_FAILURE() << "create returned";
    } catch (const ovra::Failure& failure) {
      EXPECT_EQ(failure.message(), "L'installation a échoué.");
    }
    // abort surfaces as ovra::Failure with a fixed message, after three ui.error calls: the failed
    // write with its reason, then two fixed lines.
    const std::vector<std::string> expected = {
        "error:L'écriture du fichier " + c.path + " a échoué :\n" + c.reason + "\n",
        "error:Abandon : l'installation n'est pas terminée !\n",
        "error:Contacter votre encadrant.\n",
    };
    EXPECT_EQ(ui.transcript(), expected);
  }
  // The link survives the failed write: create wrote through it rather than replacing it.
  EXPECT_TRUE(std::filesystem::is_symlink(full));
}

TEST_F(EmacsBlockTest, CreateReplacesTheFileWholeWithItsPermissions) {
  const Temp_dir folder("whole");
  const std::string path = folder / ".emacs";
  // Under umask 022 a new file would get 0644, so a 0600 result shows that the replacement kept
  // the old file's bits.
  const Scoped_umask mask(022);
  Recording_ui ui;
  write_file(path, "(private)\n", 0600);
  create(ui.callbacks(), path, {{"a"}}, Other_entry::written_through);
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u) << "a private file stays private";
  EXPECT_EQ(read_file(path), "a\n");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{".emacs"}) << "no temporary file left";
  EXPECT_TRUE(ui.transcript().empty());
}

// The new .emacs replaces the entry itself and takes its permission bits from it: a regular
// file's own; a link's target's, never more than 0666 less the umask, so that a private target
// gives a private file and a shared one (all may write it, a device) no file that all may write.
TEST_F(EmacsBlockTest, CreateTakesPermissionsFromTheEntryItReplaces) {
  struct Case {
    const char* name;
    const char* target;  // what .emacs links to; nullptr: a regular file of target_mode
    mode_t target_mode;  // the bits of the file made at the target (0: none made)
    mode_t mask;
    mode_t expected;
  };
  // For a link, the bits are the target's intersected with 0666 less the umask: "link to a
  // program" gives 0750 & 0664 = 0640, and "link to a shared file" gives 0666 & 0644 = 0644. A
  // regular file keeps its own bits under any mask (0640 under 077). A dangling link or no entry
  // gets 0666 less the mask, which is 0640 under 027.
  const Case cases[] = {
      {"regular file", nullptr, 0640, 077, 0640},
      {"private regular file", nullptr, 0600, 022, 0600},
      {"link to a private file in a private folder", "dotfiles/emacs.el", 0600, 022, 0600},
      {"link to a shared file", "dotfiles/emacs.el", 0666, 022, 0644},
      {"link to a shared file, private mask", "dotfiles/emacs.el", 0666, 077, 0600},
      {"link to a program", "dotfiles/emacs.el", 0750, 002, 0640},
      {"link to a device", "/dev/null", 0, 022, 0644},
      {"link to a device, private mask", "/dev/null", 0, 077, 0600},
      {"link to nothing", "gone.el", 0, 027, 0640},
      {"nothing", "", 0, 027, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Temp_dir folder("linked");
    const std::string path = folder / ".emacs";
    // Each case gets a fresh folder with a 0700 dotfiles folder, so the files that links point to
    // sit in a private folder.
    make_dirs(folder / "dotfiles", 0700);
    if (c.target == nullptr) {
      write_file(path, "(old)\n", static_cast<int>(c.target_mode));
    } else if (*c.target != '\0') {
      if (c.target_mode != 0) write_file(folder / c.target, "(old)\n", static_cast<int>(c.target_mode));
      ASSERT_EQ(symlink(c.target, path.c_str()), 0);
    }
    const Scoped_umask mask(c.mask);
    Recording_ui ui;
    const Line_buffer blocks[] = {Line_buffer(Lines{"(mine)"})};
    create(ui.callbacks(), path, blocks, Other_entry::replaced);
    struct stat status;
    // lstat and not stat, because the entry itself must now be a regular file even where it was a
    // link.
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, c.expected);
    EXPECT_EQ(read_file(path), "(mine)\n");
    // With Other_entry::replaced the link itself is replaced, so the old target keeps its content.
    if (c.target != nullptr && c.target_mode != 0) {
      EXPECT_EQ(read_file(folder / c.target), "(old)\n") << "the link's target is left alone";
    }
  }
}

TEST_F(EmacsBlockTest, CreateWritesThroughALink) {
  const Temp_dir dir("link");
  const std::string& folder = dir.path();
  const std::string path = folder + "/.emacs";
  // The link is made before its target folder exists; the write follows it once real/ is created.
  ASSERT_EQ(symlink("real/.emacs", path.c_str()), 0);
  std::filesystem::create_directory(folder + "/real");
  Recording_ui ui;
  create(ui.callbacks(), path, {{"a"}}, Other_entry::written_through);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(read_file(folder + "/real/.emacs"), "a\n");

  // A link into a missing folder fails as the open of any missing folder's file does.
  std::filesystem::remove_all(folder + "/real");
  // With real/ gone, the open through the link fails, and the reason carries the path as for any
  // missing folder; afterwards the link is still the only entry.
  try {
    create(ui.callbacks(), path, {{"a"}}, Other_entry::written_through);
    ADD_FAILURE() << "create returned";
  } catch (const ovra::Failure&) {
  }
  ASSERT_FALSE(ui.transcript().empty());
  EXPECT_EQ(ui.transcript().front(),
            "error:L'écriture du fichier " + path + " a échoué :\n" + path + ": No such file or directory\n");
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(names_in(folder), std::vector<std::string>{".emacs"});
}

/// What a file holds, "missing", or its size when it is long.
std::string held(const std::string& path) {
  const auto content = read_file(path);
  if (!content) return "missing";
  // Long content is shown as a byte count, so that a failing expectation stays readable.
  return content->size() < 100 ? *content : std::to_string(content->size()) + " bytes";
}

/// How a write of the new file is stopped: the file-size limit either fails the write or kills
/// the process in the middle of it.
enum class Stop { write_fails, killed };

TEST_F(EmacsBlockTest, FailedOrKilledWriteLeavesTheOldFileWhole) {
  struct Case {
    const char* name;
    Stop stop;
    bool link;  // .emacs a link to the student's file, which the new file replaces
  };
  const Case cases[] = {
      {"write fails", Stop::write_fails, false},
      {"killed", Stop::killed, false},
      {"write fails, a link", Stop::write_fails, true},
      {"killed, a link", Stop::killed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Temp_dir folder("stopped");
    const std::string path = folder / ".emacs";
    if (c.link) {
      write_file(folder / "mine.el", "(setq mine t)\n");
      ASSERT_EQ(symlink("mine.el", path.c_str()), 0);
    } else {
      write_file(path, "(setq mine t)\n");
    }
    // create runs in a child process, so the file-size limit and a death by SIGXFSZ touch only the
    // child.
    const auto child = ovra::testing::run_in_child([&] {
      // Past 4 KiB a write fails with EFBIG, or the process dies of SIGXFSZ.
      std::signal(SIGXFSZ, c.stop == Stop::write_fails ? SIG_IGN : SIG_DFL);
      // 1000 lines of 33 bytes each (32 characters plus a line feed) make 33000 bytes, far past
      // the 4096-byte limit, so the write is always cut off.
      const rlimit limit{4096, 4096};
      // Exit code 4 marks a failure to set the limit, apart from 1 for create's failure and 0 for
      // success.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
      Recording_ui ui;
      const Line_buffer blocks[] = {Line_buffer(Lines(1000, "(setq a-long-line-of-settings t)"))};
      try {
        create(ui.callbacks(), path, blocks, Other_entry::replaced);
      } catch (const ovra::Failure&) {
        // Each transcript entry goes to stdout followed by "|", so the parent can compare the
        // whole transcript as one string.
        for (const auto& entry : ui.transcript()) std::printf("%s|", entry.c_str());
        return 1;
      }
      return 0;
    });
    if (c.stop == Stop::write_fails) {
      EXPECT_EQ(child.status, 1) << child.err;
      EXPECT_EQ(child.out, "error:L'écriture du fichier " + path +
                               " a échoué :\nFile too large\n|error:Abandon : l'installation n'est pas "
                               "terminée !\n|error:Contacter votre encadrant.\n|");
    } else {
      // The expectation reads a death by SIGXFSZ as a status of 128 plus the signal number.
      EXPECT_EQ(child.status, 128 + SIGXFSZ) << child.err;
    }
    // In every case the old content is read back through path, which for a link means through the
    // link that was left in place.
    EXPECT_EQ(held(path), "(setq mine t)\n");
    EXPECT_EQ(std::filesystem::is_symlink(path), c.link);
    // Leftover entries are checked only when the write fails.
    if (c.stop == Stop::write_fails) {
      const std::vector<std::string> left =
          c.link ? std::vector<std::string>{".emacs", "mine.el"} : std::vector<std::string>{".emacs"};
      EXPECT_EQ(names_in(folder.path()), left) << "no temporary file left";
    }
  }
}

}  // namespace
}  // namespace setup

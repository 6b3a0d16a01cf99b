// The real ovramake binaries against a share, a stub gnatmake and, in a few
// cases, the real one.

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "driver/blackbox_fixture.h"

namespace ovramake::blackbox {
namespace {
namespace fs = std::filesystem;
using ovra::testing::read_file;
using ovra::testing::write_file;

// Runs the built ovramake binaries through the fixture's drive and checks stdout, stderr, exit
// status and the group's log file under kDepots, with a stub gnatmake on PATH whose arguments,
// working folder and include and objects paths are read back through stub_record. Most tests loop
// over cases and remove the log file first, because the driver appends to it and log_of must see
// only the current run's line. Real_gnatmake rewrites kFlagsScript and puts the real compiler on
// PATH.
const std::string kFlagsInCommand = "`/mnt/partoc/1ere\\ Annee/ADA/Sources/no_unison_gtkadaconfig`";

// The command as the driver prints it: exe and source double-quoted, flags as the unexpanded
// backquoted call, links pasted raw; with empty links there are two spaces before -largs, e.g.
// command_for("mission1-exe", "mission1.adb") ends in "` -largs -no-pie" preceded by one extra
// space.
std::string command_for(const std::string& exe, const std::string& source, const std::string& links = "") {
  return "gnatmake -o \"" + exe + "\" \"" + source + "\" " + kFlagsInCommand + " " + links +
         " -largs -no-pie";
}

/// The stub's arguments for a compile of source into exe.
std::vector<std::string> stub_args(const std::string& exe, const std::string& source,
                                   const std::vector<std::string>& links = {}) {
  // The stub sees words after shell expansion, so the flags appear here as kFlagWords rather than
  // as the printed backquoted text.
  std::vector<std::string> args = {"-o", exe, source};
  args.insert(args.end(), kFlagWords.begin(), kFlagWords.end());
  args.insert(args.end(), links.begin(), links.end());
  args.push_back("-largs");
  args.push_back("-no-pie");
  return args;
}

class Driver : public Driver_test {};

TEST_F(Driver, CompileLogsOneLineAndEndsWithTheCompilerStatus) {
  const std::string source =
      write_source("mission1.adb", program("with Pelko; use Pelko;\nwith Zoravia_Vol;\n"));
  // before and after bracket the run, so the stamp and date can be checked against a window
  // instead of a frozen clock.
  const time_t before = time(nullptr);
  auto run = drive({{"OVRAMAKE_SOURCE", source}}, work_);
  const time_t after = time(nullptr);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The Zoravia folder comes before Pelko's, each followed by a colon, while the source names
  // Pelko first; the acteurs are shown and logged in reverse reading order, and logged
  // lower-cased.
  const std::string include = kSources + "Zoravia:" + kPelko + ":";
  EXPECT_EQ(run.out, start_lines(work_) + "[ovramake] acteurs utilises : Zoravia_Vol Pelko \n[ovramake] " +
                         command_for("mission1-exe", "mission1.adb") +
                         "\n[ovramake] ADA_INCLUDE_PATH = " + include + "\nstub gnatmake ran\n");

  auto stub = stub_record();
  ASSERT_TRUE(stub);
  EXPECT_EQ(stub->args, stub_args("mission1-exe", "mission1.adb"));
  EXPECT_EQ(stub->cwd, work_);
  EXPECT_EQ(stub->include_path, include);
  EXPECT_EQ(stub->objects_path, include);

  const std::string log = log_of("A").value_or("");
  const std::string size = std::to_string(fs::file_size(source));
  // The raw line begins with the stamp and the date, each followed by '#'; after those, group A,
  // login etudiant and uid 0 are fixed, then the absolute source path and its size.
  EXPECT_EQ(without_time(log), "A#etudiant#0# compile " + work_ + "/mission1.adb (" + size +
                                   " bytes) zoravia_vol, pelko ..   *OK*\n");
  // The stamp counts from 2007-11-23 20:58:20 UTC; the date is local time (TZ is UTC+3).
  const long long stamp = std::stoll(log.substr(0, log.find('#')));
  // The stamp must lie in [before − 1195851500, after − 1195851500]; the literal is log_epoch
  // written out, so a change to the constant fails here.
  EXPECT_GE(stamp, before - 1195851500LL);
  EXPECT_LE(stamp, after - 1195851500LL);
  // The date format "%d-%02d-%02d--%02d:%02d:%02d" gives exactly 20 characters for a four-digit
  // year, e.g. 4+1+2+1+2+2+2+1+2+1+2.
  const std::string date = log.substr(log.find('#') + 1, 20);
  bool date_matches = false;
  // Each second of the window is shifted by three hours and formatted with gmtime_r, reproducing
  // the driver's UTC+3 local time without relying on this process's own TZ; any match passes,
  // since the run may straddle a second.
  for (time_t t = before; t <= after; ++t) {
    time_t local = t + 3 * 3600;
    tm fields{};
    gmtime_r(&local, &fields);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d--%H:%M:%S", &fields);
    date_matches = date_matches || date == text;
  }
  EXPECT_TRUE(date_matches) << date;
}

TEST_F(Driver, CompileStatusReachesTheLogAndTheExit) {
  struct Case {
    std::string stub_status;
    std::string path;
    int status;
    std::string ending;
  };
  // A stub exit of 4 and a stub killed by a signal (255) reach both the exit and the log as
  // *ERREUR* n; with no gnatmake on PATH the shell's 127 does the same.
  const Case cases[] = {
      {"0", path(), 0, "  *OK*\n"},
      {"4", path(), 4, "  *ERREUR* 4\n"},
      {"signal", path(), 255, "  *ERREUR* 255\n"},
      {"0", "/nonexistent", 127, "  *ERREUR* 127\n"},
  };
  const std::string source = write_source("mission1.adb", program());
  for (const Case& c : cases) {
    set_stub_status(c.stub_status);
    fs::remove(kDepots + "A/log/log_0");
    auto run = drive({{"OVRAMAKE_SOURCE", source}, {"PATH", c.path}}, work_);
    EXPECT_EQ(run.status, c.status) << c.stub_status << " " << run.err;
    const std::string log = log_of("A").value_or("");
    // Exactly one line: the log file was removed just before, so a second line would mean the
    // driver wrote twice.
    EXPECT_EQ(lines_of(log).size(), 1u) << log;
    // program() without withs names no acteur, which leaves an empty list and the two spaces
    // before "..".
    EXPECT_TRUE(log.ends_with(" bytes)  .. " + c.ending)) << log;
  }
}

TEST_F(Driver, GroupComesFromTheIdentityFilesSecondLine) {
  struct Case {
    std::optional<std::string> identity;
    std::string group;
  };
  // Each case traces read_groupe: "a" matches A case-insensitively, "1\ns" counts a last line
  // without line feed, "A\r" keeps its carriage return and " A" its space so neither matches,
  // "YRT" is unknown, and an empty second line, a one-line file or no file all give Zinconnus.
  const Case cases[] = {
      {"1\na\n", "A"},
      {"1\ns", "S"},
      {"texte libre\nZ\n", "Z"},
      {"1\nA\r\n", "Zinconnus"},
      {"1\n A\n", "Zinconnus"},
      {"1\nYRT\n", "Zinconnus"},
      {"1\n\n", "Zinconnus"},
      {"1\n", "Zinconnus"},
      {std::nullopt, "Zinconnus"},
  };
  const std::string source = write_source("mission1.adb", program());
  for (const Case& c : cases) {
    // The identity file and all four candidate logs are removed each round, so the nullopt case
    // really has no file and a stale line from an earlier case cannot satisfy starts_with.
    fs::remove(home_ + "/.xdataz");
    if (c.identity) write_file(home_ + "/.xdataz", *c.identity);
    for (const char* group : {"A", "S", "Z", "Zinconnus"}) fs::remove(kDepots + group + "/log/log_0");
    auto run = drive({{"OVRAMAKE_SOURCE", source}}, work_);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(without_time(log_of(c.group).value_or("")).starts_with(c.group + "#etudiant#0# compile "))
        << c.identity.value_or("(none)");
  }
}

// With HOME unset home_folder gives "~", a relative path, so the driver, started in work_, reads
// work_/~/.xdataz; its "b" selects group B, whose log folder is created first.
TEST_F(Driver, HomeUnsetReadsTheIdentityFileUnderATildeFolder) {
  const std::string source = write_source("mission1.adb", program());
  write_file(work_ + "/~/.xdataz", "0\nb\n");
  ovra::testing::make_dirs(kDepots + "B/log");
  auto run = drive({{"OVRAMAKE_SOURCE", source}, {"HOME", std::nullopt}}, work_);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(without_time(log_of("B").value_or("")).starts_with("B#etudiant#0# "));
}

TEST_F(Driver, LoginIsUserWhateverItsValue) {
  const std::string source = write_source("mission1.adb", program());
  // USER set but empty is still taken, leaving nothing between the two '#'.
  drive({{"OVRAMAKE_SOURCE", source}, {"USER", ""}}, work_);
  EXPECT_TRUE(without_time(log_of("A").value_or("")).starts_with("A##0# compile "));

  fs::remove(kDepots + "A/log/log_0");
  drive({{"OVRAMAKE_SOURCE", source}, {"USER", std::nullopt}}, work_);
  // Without USER: the terminal's login name when the system has one, else root's entry.
  std::string login = getlogin() ? getlogin() : "root";
  EXPECT_TRUE(without_time(log_of("A").value_or("")).starts_with("A#" + login + "#0# compile "));
}

// The folder and every name carry quotes, $, backquotes, backslashes, spaces or shell separators;
// each must reach the stub as one argument word with the driver in the source's folder, and no
// "pwned" file may appear in either folder.
TEST_F(Driver, HostileNamesReachTheCompilerAsOneWordAndRunNothing) {
  const std::string folder = work_ + "/d $(touch pwned) `touch pwned` \"x\\";
  const std::string names[] = {
      "q\"uote.adb", "dol$HOME.adb",       "back`touch pwned`.adb", "bs\\n.adb",
      "bl ank.adb",  "$(touch pwned).adb", "all \"$`\\ ';|&.adb",
  };
  for (const std::string& name : names) {
    write_file(folder + "/" + name, program());
    auto run = drive({{"OVRAMAKE_SOURCE", folder + "/" + name}}, work_);
    EXPECT_EQ(run.status, 0) << name << run.err;
    auto stub = stub_record();
    ASSERT_TRUE(stub) << name;
    // substr drops the four characters of ".adb"; the exe is the stem plus "-exe".
    EXPECT_EQ(stub->args, stub_args(name.substr(0, name.size() - 4) + "-exe", name)) << name;
    EXPECT_EQ(stub->cwd, folder);
    EXPECT_TRUE(log_of("A").value_or("").find(" compile " + folder + "/" + name + " (") != std::string::npos);
  }
  EXPECT_FALSE(fs::exists(folder + "/pwned"));
  EXPECT_FALSE(fs::exists(work_ + "/pwned"));
}

// Each acteur maps to a source folder and optional link switches: child units such as
// WENK_Moteurs.Gauche count as their parent, unknown ones are logged but add no folder, Imagio
// named twice adds its folder once and its switches twice, and Imagio_Jpeg adds the folder without
// switches.
TEST_F(Driver, CatalogueMapsActeursToFoldersAndLinkSwitches) {
  const std::string pelko = kPelko + ":";
  const std::string imagio = kSources + "Imagio:" + pelko;
  const std::vector<std::string> jpeg = {"-ljpeg", kSources + "Imagio/imagio_jpeg.o"};
  struct Case {
    std::string withs;
    std::string include;
    std::vector<std::string> links;
    std::string logged;
  };
  const Case cases[] = {
      {"with Pelko;\n", pelko, {}, "pelko"},
      {"with Tavrel; with Tavrel_Robot;\n", kSources + "Tavrel:" + pelko, {}, "tavrel_robot, tavrel"},
      {"with WENK_Moteurs.Gauche;\n", kSources + "WenkLego:" + pelko, {}, "wenk_moteurs"},
      {"with Ada.Text_IO; with Inconnu;\n", pelko, {}, "inconnu, ada"},
      {"with Figures;\n", pelko, {}, "figures"},
      {"with Imagio;\nwith imagio;\n", imagio, {jpeg[0], jpeg[1], jpeg[0], jpeg[1]}, "imagio, imagio"},
      {"with Imagio_Jpeg;\n", imagio, {}, "imagio_jpeg"},
      {"with Chrono_Mesure, Sonor;\n",
       kSources + "Sonor:" + pelko + kSources + "Chrono:",
       {},
       "sonor, chrono_mesure"},
  };
  // The empty write only yields the path; each case then rewrites the same file with its own with
  // clauses.
  const std::string source = write_source("mission1.adb", "");
  for (const Case& c : cases) {
    write_file(source, program(c.withs));
    fs::remove(kDepots + "A/log/log_0");
    auto run = drive({{"OVRAMAKE_SOURCE", source}}, work_);
    EXPECT_EQ(run.status, 0) << c.withs << run.err;
    auto stub = stub_record();
    ASSERT_TRUE(stub) << c.withs;
    EXPECT_EQ(stub->include_path, c.include) << c.withs;
    EXPECT_EQ(stub->objects_path, c.include) << c.withs;
    EXPECT_EQ(stub->args, stub_args("mission1-exe", "mission1.adb", c.links)) << c.withs;
    EXPECT_TRUE(log_of("A").value_or("").ends_with(" bytes) " + c.logged + " ..   *OK*\n")) << c.withs;
  }
}

TEST_F(Driver, InvocationErrorsAreShownAndLoggedWithStatusOne) {
  write_source("mission1.ADB", program());
  write_source("mission1", program());
  struct Case {
    std::optional<std::string> source;
    std::vector<std::string> lines;
  };
  // Each case is an invocation error: unset variable (the three-line header with the edition's
  // version), an empty value shown as '.', an extension in the wrong case, none at all, a trailing
  // slash naming the folder, or a cd that fails because the folder is missing or is a file.
  const Case cases[] = {
      {std::nullopt,
       {"*** OVRAMAKE version 0.82-full", "*** Erreur d'invocation de OVRAMAKE.",
        "*** La variable d'environnement OVRAMAKE_SOURCE n'est pas definie."}},
      {"", {"*** Erreur : Le nom du fichier source '.' devrait se terminer par .adb"}},
      {work_ + "/mission1.ADB",
       {"*** Erreur : Le nom du fichier source 'mission1.ADB' devrait se terminer par .adb"}},
      {work_ + "/mission1",
       {"*** Erreur : Le nom du fichier source 'mission1' devrait se terminer par .adb"}},
      {work_ + "/",
       {"*** Erreur : Le nom du fichier source '" + fs::path(work_).filename().string() +
        "' devrait se terminer par .adb"}},
      {"/nonexistent/tp 1/mission1.adb", {"Erreur avec la commande cd /nonexistent/tp 1"}},
      {work_ + "/mission1/x.adb", {"Erreur avec la commande cd " + work_ + "/mission1"}},
  };
  for (const Case& c : cases) {
    fs::remove(kDepots + "A/log/log_0");
    Env env;
    env["OVRAMAKE_SOURCE"] = c.source;
    auto run = drive(env, work_);
    std::string text;
    for (const std::string& line : c.lines) text += line + "\n";
    EXPECT_EQ(run.status, 1) << c.source.value_or("(unset)");
    EXPECT_EQ(run.out, start_lines(work_) + text);
    EXPECT_EQ(run.err, "");
    // The log holds exactly the text shown on stdout, and the stub must not have run.
    EXPECT_EQ(log_of("A"), text);
    EXPECT_FALSE(stub_record());
  }
}

// ".adb" alone passes the extension check with an empty stem, giving "-exe".
TEST_F(Driver, DotAdbAloneIsAcceptedAndMakesDashExe) {
  const std::string source = write_source(".adb", program());
  auto run = drive({{"OVRAMAKE_SOURCE", source}}, work_);
  EXPECT_EQ(run.status, 0);
  auto stub = stub_record();
  ASSERT_TRUE(stub);
  EXPECT_EQ(stub->args, stub_args("-exe", ".adb"));
}

// A missing source is only a warning: its size logs as -1, ADA_INCLUDE_PATH is replaced by the
// driver's empty value rather than the inherited /old, and the stub's status 4 passes through.
TEST_F(Driver, MissingSourceWarnsAndStillCompilesWithEmptyPaths) {
  set_stub_status("4");
  auto run = drive({{"OVRAMAKE_SOURCE", "absent.adb"}, {"ADA_INCLUDE_PATH", "/old"}}, work_);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out,
            start_lines(work_) +
                "[ovramake warning]: Sys_error(\"absent.adb: No such file or directory\")\n[ovramake] " +
                command_for("absent-exe", "absent.adb") +
                "\n[ovramake] ADA_INCLUDE_PATH = \nstub gnatmake ran\n");
  auto stub = stub_record();
  ASSERT_TRUE(stub);
  EXPECT_EQ(stub->include_path, "");
  EXPECT_EQ(stub->objects_path, "");
  EXPECT_EQ(without_time(log_of("A").value_or("")),
            "A#etudiant#0# compile " + work_ + "/absent.adb (-1 bytes)  ..   *ERREUR* 4\n");
}

TEST_F(Driver, RelativeSourcePathsAreLoggedAbsolute) {
  ovra::testing::make_dirs(work_ + "/tp1");
  write_file(work_ + "/tp2/mission1.adb", program());
  struct Case {
    std::string start, source;
  };
  // The three start points reach the same file by "..", directly and with a doubled slash; all
  // must log the one absolute path, with the driver changed into tp2.
  for (const Case& c : {Case{work_ + "/tp1", "../tp2/mission1.adb"}, Case{work_ + "/tp2", "mission1.adb"},
                        Case{work_ + "/tp1", "../tp2//mission1.adb"}}) {
    fs::remove(kDepots + "A/log/log_0");
    auto run = drive({{"OVRAMAKE_SOURCE", c.source}}, c.start);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with(start_lines(c.start)));
    EXPECT_EQ(stub_record().value_or(Stub_record{}).cwd, work_ + "/tp2");
    EXPECT_TRUE(without_time(log_of("A").value_or(""))
                    .starts_with("A#etudiant#0# compile " + work_ + "/tp2/mission1.adb ("))
        << c.source;
  }
}

// The logged path is the folder, a slash and the name, so the root folder yields "//"; the stub's
// default status still gives *OK*.
TEST_F(Driver, SourceInTheRootFolderIsLoggedWithTwoSlashes) {
  // A missing source, so that nothing is written in the real root folder.
  auto run = drive({{"OVRAMAKE_SOURCE", "/ovramake-absent-source.adb"}}, work_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(stub_record().value_or(Stub_record{}).cwd, "/");
  EXPECT_EQ(without_time(log_of("A").value_or("")),
            "A#etudiant#0# compile //ovramake-absent-source.adb (-1 bytes)  ..   *OK*\n");
}

// A misspelled Pelko stops the run with status 1 whether OVRAMAKE_VERIFS is "1" or unset; the
// message goes to stderr in file:line:column form, the log is created but stays empty, and nothing
// is compiled.
TEST_F(Driver, MisspelledPelkoIsRefusedWhateverVerifsSays) {
  const std::string source = write_source("mission1.adb", "");
  for (const char* with :
       {"with Pelko_Text_IO;\n", "with PELKO_TEXT;\n", "with Pelko; with pelko_text.Io;\n"}) {
    for (const std::optional<std::string>& verifs :
         {std::optional<std::string>("1"), std::optional<std::string>()}) {
      write_file(source, program(with));
      fs::remove(kDepots + "A/log/log_0");
      auto run = drive({{"OVRAMAKE_SOURCE", source}, {"OVRAMAKE_VERIFS", verifs}}, work_);
      EXPECT_EQ(run.status, 1) << with;
      EXPECT_EQ(
          run.err,
          "mission1.adb:1:1: Vous avez mal ecrit le nom de l'acteur Pelko. Verifier l'ecriture exacte dans "
          "le poly. \n");
      EXPECT_TRUE(run.out.starts_with(start_lines(work_) + "[ovramake] acteurs utilises : ")) << run.out;
      EXPECT_EQ(log_of("A"), "");
      EXPECT_FALSE(stub_record());
    }
  }
}

// Only the exact text "1" makes the structure error fatal; padded, empty, unset or other
// truthy-looking values let the compile go on with the with clause already read.
TEST_F(Driver, OnlyVerifsExactlyOneMakesStructureErrorsFatal) {
  const std::string source = write_source(
      "mission1.adb", "with Pelko;\nprocedure Mission1 (N : Integer) is\nbegin\n   null;\nend Mission1;\n");
  struct Case {
    std::optional<std::string> verifs;
    bool fatal;
  };
  const Case cases[] = {{"1", true},    {std::nullopt, false}, {"", false},   {"true", false},
                        {"yes", false}, {"1 ", false},         {" 1", false}, {"01", false}};
  for (const Case& c : cases) {
    fs::remove(kDepots + "A/log/log_0");
    auto run = drive({{"OVRAMAKE_SOURCE", source}, {"OVRAMAKE_VERIFS", c.verifs}}, work_);
    const std::string shown = c.verifs.value_or("(unset)");
    if (c.fatal) {
      EXPECT_EQ(run.status, 1) << shown;
      EXPECT_TRUE(run.err.starts_with("mission1.adb:2:20: ")) << shown << run.err;
      EXPECT_FALSE(stub_record()) << shown;
      EXPECT_EQ(log_of("A"), "") << shown;
    } else {
      EXPECT_EQ(run.status, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      // The with clause read before the error still counts.
      EXPECT_EQ(stub_record().value_or(Stub_record{}).include_path, kPelko + ":") << shown;
      EXPECT_TRUE(log_of("A").value_or("").ends_with(" bytes) pelko ..   *OK*\n")) << shown;
    }
  }
}

// The makefile's presence switches to make mode, ignoring OVRAMAKE_SOURCE; a failing recipe and a
// folder of that name both end with make's status 2.
TEST_F(Driver, MakefileSelectsMakeMode) {
  write_file(work_ + "/Makefile.2zepho", "all:\n\t@echo make ran\n");
  auto run = drive({}, work_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, start_lines(work_) + "[ovramake] Compilation avec ARM-ADA.\nmake ran\n");
  EXPECT_EQ(log_of("A"), "");  // created, never written
  EXPECT_FALSE(stub_record());

  write_file(work_ + "/Makefile.2zepho", "all:\n\t@exit 3\n");
  EXPECT_EQ(drive({{"OVRAMAKE_SOURCE", "ignored.adb"}}, work_).status, 2);

  fs::remove(work_ + "/Makefile.2zepho");
  fs::create_directory(work_ + "/Makefile.2zepho");
  run = drive({}, work_);
  EXPECT_TRUE(run.out.ends_with("[ovramake] Compilation avec ARM-ADA.\n"));
  EXPECT_EQ(run.status, 2);

  // A link whose target is missing does not count.
  fs::remove(work_ + "/Makefile.2zepho");
  // A dangling link is not taken as the makefile, so the driver falls back to the compile path and
  // stops on the unset source.
  fs::create_symlink(work_ + "/absent", work_ + "/Makefile.2zepho");
  run = drive({}, work_);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.ends_with("*** La variable d'environnement OVRAMAKE_SOURCE n'est pas definie.\n"));
}

// A missing log folder gives one line in kProblemFile, nothing on stderr and a normal build; the
// mobile problem file stays absent.
TEST_F(Driver, MissingLogFolderIsOneProblemLineAndTheBuildGoesOn) {
  fs::remove_all(kDepots + "B");
  ovra::testing::make_dirs(kDepots + "B");
  write_file(home_ + "/.xdataz", "1\nB\n");
  const std::string source = write_source("mission1.adb", program());
  auto run = drive({{"OVRAMAKE_SOURCE", source}}, work_);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, start_lines(work_) + "[ovramake] " + command_for("mission1-exe", "mission1.adb") +
                         "\n[ovramake] ADA_INCLUDE_PATH = \nstub gnatmake ran\n");
  const std::string log_path = kDepots + "B/log/log_0";
  EXPECT_EQ(read_file(kProblemFile), "Impossible d'ouvrir " + log_path + "  :  Sys_error(\"" + log_path +
                                         ": No such file or directory\")\n");
  EXPECT_FALSE(fs::exists(kMobileProblemFile));
}

// The mobile edition logs to /dev/null, so no group log is created, and its invocation header
// names the mobile edition.
TEST_F(Driver, MobileEditionKeepsNoLog) {
  const std::string source = write_source("mission1.adb", program());
  auto run = drive({{"OVRAMAKE_SOURCE", source}}, work_, true);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(start_lines(work_, true)));
  EXPECT_TRUE(stub_record());
  EXPECT_FALSE(log_of("A"));

  run = drive({}, work_, true);
  EXPECT_EQ(run.out, start_lines(work_, true) +
                         "*** OVRAMAKE version 0.82-mobile\n*** Erreur d'invocation de OVRAMAKE.\n"
                         "*** La variable d'environnement OVRAMAKE_SOURCE n'est pas definie.\n");
  EXPECT_FALSE(log_of("A"));
  EXPECT_FALSE(fs::exists(kProblemFile));
  EXPECT_FALSE(fs::exists(kMobileProblemFile));
}

// /dev/null is bind-mounted read-only in a private mount namespace, so opening the mobile log
// fails and the note lands in kMobileProblemFile; "$0" is the driver path passed to sh.
TEST_F(Driver, MobileEditionNotesProblemsUnderTmp) {
  // /dev/null made read-only in a mount namespace of the run's own.
  write_file("/tmp/ro-null", "");
  const std::string source = write_source("mission1.adb", program());
  ovra::testing::Run_options options;
  options.env = {{"OVRAMAKE_SOURCE", source}, {"PATH", path()}, {"HOME", home_}};
  options.cwd = work_;
  auto run =
      ovra::testing::run({"unshare", "-m", "--propagation", "private", "sh", "-c",
                          "mount --bind /tmp/ro-null /dev/null && mount -o remount,ro,bind /dev/null && "
                          "exec \"$0\"",
                          driver_path(true)},
                         options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(kMobileProblemFile),
            "Impossible d'ouvrir /dev/null  :  Sys_error(\"/dev/null: Read-only file system\")\n");
  EXPECT_FALSE(fs::exists(kProblemFile));
}

// The shell removes its own working folder before exec, so getcwd fails and where() prints
// "(unknown)"; the cleared environment with USER set fixes the start lines.
TEST_F(Driver, StartFolderThatIsGoneShowsUnknown) {
  const std::string source = write_source("mission1.adb", program());
  ovra::testing::make_dirs(work_ + "/parti");
  ovra::testing::Run_options options;
  options.clear_env = true;
  options.env = {{"OVRAMAKE_SOURCE", source}, {"PATH", path()}, {"HOME", home_}, {"USER", "etudiant"}};
  options.cwd = work_ + "/parti";
  auto run = ovra::testing::run({"sh", "-c", "rmdir \"$PWD\" && exec \"$0\"", driver_path()}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("This is ovramake v0.82-full\n\n[ovramake] (unknown)\n")) << run.out;
}

// Writes kFlagsScript as an executable script printing only -gnatwa, for runs with the real
// compiler.
class Real_gnatmake : public Driver_test {
 protected:
  void SetUp() override {
    Driver_test::SetUp();
    write_file(kFlagsScript, "#!/bin/sh\necho -gnatwa\n", 0755);
  }
};

// PATH without the stub's folder lets the real gnatmake run on the example in a folder whose name
// has a space; the built program is then run and must print its mission title.
TEST_F(Real_gnatmake, CompilesTheExampleAndItRuns) {
  const std::string tp = work_ + "/tp 1";
  write_file(tp + "/mission1.adb",
             read_file(std::string(getenv("OVRA_SRC")) + "/examples/mission1.adb").value());
  auto run =
      drive({{"OVRAMAKE_SOURCE", tp + "/mission1.adb"}, {"PATH", "/usr/bin:/bin"}, {"OVRAMAKE_VERIFS", "1"}},
            work_);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(log_of("A").value_or("").ends_with("  *OK*\n"));
  auto mission = ovra::testing::run({tp + "/mission1-exe"});
  EXPECT_EQ(mission.status, 0);
  EXPECT_NE(mission.out.find("Mission 1"), std::string::npos) << mission.out;
}

// Assigning a string to an Integer is a compile error: gnatmake's status 4 reaches the exit and
// the log, and no executable is left behind.
TEST_F(Real_gnatmake, ACompileErrorIsLoggedWithItsStatus) {
  const std::string source =
      write_source("mission1.adb",
                   "procedure Mission1 is\n   N : Integer := \"texte\";\nbegin\n   null;\nend Mission1;\n");
  auto run = drive({{"OVRAMAKE_SOURCE", source}, {"PATH", "/usr/bin:/bin"}}, work_);
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_TRUE(log_of("A").value_or("").ends_with("  *ERREUR* 4\n"));
  EXPECT_FALSE(fs::exists(work_ + "/mission1-exe"));
}

}  // namespace
}  // namespace ovramake::blackbox

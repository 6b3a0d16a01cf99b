/*
 * Builds the ovramake black-box test setup and runs the editions against it. SetUp lays out a
 * fresh share under /mnt/partoc, a home and a stub gnatmake that writes each fact it sees
 * (arguments, physical cwd, the two Ada path variables) to its own file in the stub folder. drive
 * deletes the stub's "ran" marker and then runs an edition in a cleared environment, so
 * stub_record afterwards reports only that run. set_stub_status takes effect on the next drive,
 * since the stub reads its status file each time it runs.
 */
#include "driver/blackbox_fixture.h"

#include <filesystem>
#include <sstream>

namespace ovramake::blackbox {
namespace fs = std::filesystem;
using ovra::testing::read_file;
using ovra::testing::write_file;

void Driver_test::SetUp() {
  // The share is built and removed at its fixed path: only ever on the sandbox's private /mnt.
  if (!ovra::testing::in_sandbox()) GTEST_FAIL() << "run through ctest: this test needs the test sandbox";
  // Removing the whole share first keeps a previous test's logs and groups from being seen by this
  // one.
  fs::remove_all("/mnt/partoc");
  fs::remove(kMobileProblemFile);
  for (const char* group : {"A", "B", "S", "Z", "Zinconnus"})
    ovra::testing::make_dirs(kDepots + group + "/log");
  ovra::testing::make_dirs(kPelko);
  // The script prints "-fA", tab, "-fB", line end, "-fC", line end, which gives the three words of
  // kFlagWords.
  write_file(kFlagsScript, "#!/bin/sh\nprintf '%s\\t%s\\n%s\\n' -fA -fB -fC\n", 0755);

  // The stub exits 0 unless set_stub_status writes another status.
  write_file(stub_dir_ + "/status", "0");
  // The stub writes its record with one file per fact; "ran" is written last.
  const std::string stub_body = R"sh(
: > "$rec/args"
for a in "$@"; do printf '%s\n' "$a" >> "$rec/args"; done
pwd -P > "$rec/cwd"
printf '%s' "${ADA_INCLUDE_PATH-<unset>}" > "$rec/include"
printf '%s' "${ADA_OBJECTS_PATH-<unset>}" > "$rec/objects"
: > "$rec/ran"
echo stub gnatmake ran
status=$(cat "$rec/status")
if [ "$status" = signal ]; then
  # Kill the driver's own child, whether the shell ran the stub or replaced itself with it.
  if [ "$(cat /proc/$PPID/comm)" = ovramake ]; then kill -KILL $$; else kill -KILL $PPID; fi
  exit 0
fi
exit "$status"
)sh";
  // The record folder is written into the script as rec, so the stub finds its files whatever cwd
  // the driver runs it in.
  write_file(stub_dir_ + "/gnatmake", "#!/bin/sh\nrec='" + stub_dir_ + "'" + stub_body, 0755);
  write_file(home_ + "/.xdataz", "1\nA\n");
}

ovra::testing::Run_options Driver_test::run_options(const Env& extra, const std::string& cwd) const {
  ovra::testing::Run_options options;
  options.clear_env = true;
  // POSIX TZ signs are inverted: "XYZ-3" is three hours east of UTC.
  options.env = {{"PATH", path()}, {"HOME", home_}, {"USER", "etudiant"}, {"TZ", "XYZ-3"}};
  // An entry in extra replaces the default of the same name.
  for (const auto& [name, value] : extra) options.env[name] = value;
  options.cwd = cwd;
  return options;
}

ovra::testing::Run_result Driver_test::drive(const Env& extra, const std::string& cwd, bool mobile) {
  // Without this, a stub that did not run would still show the previous run's record.
  fs::remove(stub_dir_ + "/ran");
  return ovra::testing::run({driver_path(mobile)}, run_options(extra, cwd));
}

std::string Driver_test::driver_path(bool mobile) {
  return ovra::testing::bin_dir() + (mobile ? "/mobile/ovramake" : "/ovramake");
}

std::string Driver_test::write_source(const std::string& name, const std::string& content) {
  const std::string path = work_ + "/" + name;
  write_file(path, content);
  return path;
}

void Driver_test::set_stub_status(const std::string& status) { write_file(stub_dir_ + "/status", status); }

std::optional<Stub_record> Driver_test::stub_record() const {
  // The stub writes "ran" last, so when it exists the other files are already written.
  if (!fs::exists(stub_dir_ + "/ran")) return std::nullopt;
  Stub_record record;
  record.args = lines_of(read_file(stub_dir_ + "/args").value_or(""));
  record.cwd = read_file(stub_dir_ + "/cwd").value_or("");
  // pwd ends its output with a line end, which is dropped here.
  if (!record.cwd.empty() && record.cwd.back() == '\n') record.cwd.pop_back();
  record.include_path = read_file(stub_dir_ + "/include").value_or("");
  record.objects_path = read_file(stub_dir_ + "/objects").value_or("");
  return record;
}

std::optional<std::string> Driver_test::log_of(const std::string& group) {
  return read_file(kDepots + group + "/log/log_0");
}

std::string Driver_test::start_lines(const std::string& cwd, bool mobile) {
  return std::string("This is ovramake v0.82-") + (mobile ? "mobile" : "full") + "\n\n[ovramake] " + cwd +
         "\n";
}

std::string program(const std::string& with_clauses) {
  return with_clauses +
         "procedure Mission1 is\n"
         "   procedure Avancer is\n"
         "   begin\n"
         "      null;\n"
         "   end Avancer;\n"
         "   N : Integer := 0;\n"
         "begin\n"
         "   Avancer;\n"
         "   N := N + 1;\n"
         "end Mission1;\n";
}

std::string without_time(const std::string& line) {
  // For "a#b#c" the second '#' is at 3, giving "c"; with fewer than two '#' the line is returned
  // whole.
  size_t second_hash = line.find('#', line.find('#') + 1);
  return second_hash == std::string::npos ? line : line.substr(second_hash + 1);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each line end and adds no empty last line: "a\nb\n" gives {"a", "b"}.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace ovramake::blackbox

#include "driver/ovramake.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "common/ascii.h"
#include "common/error.h"
#include "common/file_descriptor.h"
#include "common/path_exists.h"
#include "common/program.h"
#include "common/shell.h"
#include "driver/ada1a.h"
#include "driver/config.h"
#include "driver/student_log.h"

namespace ovramake {
namespace {

// The C library's login name for the controlling terminal, under a name of its
// own: inside this namespace, getlogin is the driver's three-source lookup.
const char* terminal_login() { return ::getlogin(); }

std::string home_folder() {
  const char* home = std::getenv("HOME");
  return home ? home : "~";
}

std::string local_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local)) return "";
  return format_date(local);
}

}  // namespace

bool meme_groupe(std::string_view line, std::string_view code) {
  if (line.size() != code.size()) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (ovra::lower_ascii(line[i]) != ovra::lower_ascii(code[i])) return false;
  }
  return true;
}

std::optional<std::string_view> trouve_groupe(std::string_view line) {
  for (std::string_view code : groupes_connus) {
    if (meme_groupe(line, code)) return code;
  }
  return std::nullopt;
}

std::string read_groupe(const std::string& infos_path) {
  // Not blocking: a FIFO in place of the file reads as an empty or unreadable file.
  ovra::File_descriptor infos(::open(infos_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!infos.valid()) return std::string(groupe_inconnu);
  // The second line, kept only up to one byte longer than the longest code:
  // a longer line names no group whatever follows.
  constexpr std::size_t kept_at_most = [] {
    std::size_t longest = 0;
    for (std::string_view code : groupes_connus) longest = std::max(longest, code.size());
    return longest + 1;
  }();
  std::string second;
  int line_feeds = 0;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(infos.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::string(groupe_inconnu);
    if (got == 0) break;
    for (ssize_t i = 0; i < got && line_feeds < 2; ++i) {
      if (block[i] == '\n') {
        ++line_feeds;
      } else if (line_feeds == 1 && second.size() < kept_at_most) {
        second += block[i];
      }
    }
    if (line_feeds == 2) break;
  }
  // A last line without a line feed is still a line; a file of fewer than two
  // lines leaves second empty, which names no group.
  if (auto code = trouve_groupe(second)) return std::string(*code);
  return std::string(groupe_inconnu);
}

std::optional<std::string> getlogin() {
  if (const char* user = std::getenv("USER")) return user;
  if (const char* name = terminal_login()) return name;
  if (const passwd* entry = ::getpwuid(::getuid())) return entry->pw_name;
  return std::nullopt;
}

std::string where() {
  std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  return path ? path.get() : "(unknown)";
}

long long stamp_at(std::time_t now) { return static_cast<long long>(now) - log_epoch; }

std::string format_date(const std::tm& local) {
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d--%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void main_sequence() {
  Run_facts facts;
  facts.groupe = read_groupe(home_folder() + "/.xdataz");
  facts.uid = ::getuid();
  const std::string aqui = std::to_string(facts.uid);
  const std::string file = "log_" + aqui;
  facts.login = getlogin().value_or(aqui);

  const std::string log_path =
      is_mobile ? std::string("/dev/null") : std::string(config::depots_root) + facts.groupe + "/log/" + file;
  Student_log log(log_path);

  facts.stamp = stamp_at(std::time(nullptr));
  facts.date = local_date();

  ovra::print("\n[ovramake] " + where() + "\n");
  ovra::flush_stdout();

  if (ovra::path_exists(std::string(arm_makefile))) ada2a_zepho();
  ada1a(facts, log);
}

void ada2a_zepho() {
  ovra::print("[ovramake] Compilation avec ARM-ADA.\n");
  ovra::flush_stdout();
  int status;
  try {
    status = ovra::run_shell("make -f " + std::string(arm_makefile));
  } catch (const ovra::Sys_error&) {
    status = 99;
  }
  ovra::exit_program(status);
}

}  // namespace ovramake

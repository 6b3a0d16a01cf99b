#pragma once
// The driver's main sequence: the facts about this run (group, login, time
// stamp), the student's log, and the choice between make mode and the
// first-year compile.

#include <sys/types.h>

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace ovramake {

/// The students' own makefile: when the start folder holds it, make builds.
inline constexpr std::string_view arm_makefile = "Makefile.2zepho";

/// The group of a student whose identity file gives no accepted group.
inline constexpr std::string_view groupe_inconnu = "Zinconnus";

/// The accepted group codes, in lookup order.
inline constexpr std::array<std::string_view, 15> groupes_connus = {"Z", "A", "B", "C", "D", "E", "F", "G",
                                                                    "H", "I", "J", "K", "M", "N", "S"};

/// The Unix time at which log stamps start: 2007-11-23 20:58:20 UTC.
inline constexpr std::time_t log_epoch = 1195851500;

/// True when line and code are equal once their ASCII letters are lower-cased;
/// the whole texts are compared, with no trimming.
bool meme_groupe(std::string_view line, std::string_view code);

/// The first accepted code that `meme_groupe` matches with line, in upper case;
/// empty when none does.
std::optional<std::string_view> trouve_groupe(std::string_view line);

/// The group named by the second line of the identity file at infos_path (read
/// without its line feed, a carriage return kept), or `groupe_inconnu` when the
/// file cannot be read, has fewer than two lines or names no accepted group.
std::string read_groupe(const std::string& infos_path);

/// The login: USER whatever its value (even empty), else the system's login name
/// for the terminal, else the password entry's name for the real user id; empty
/// when all three fail.
std::optional<std::string> getlogin();

/// The absolute path of the current folder, or "(unknown)".
std::string where();

/// Whole seconds from `log_epoch` to now, truncated towards zero.
long long stamp_at(std::time_t now);

/// A local time as "%d-%02d-%02d--%02d:%02d:%02d" (year, month 1-12, day, hour,
/// minute, second).
std::string format_date(const std::tm& local);

/// The facts about this run that begin every log line.
struct Run_facts {
  std::string groupe;
  uid_t uid = 0;
  std::string login;
  long long stamp = 0;
  std::string date;
};

/// Runs the program after the banner: start-up, then make mode or the first-year
/// compile; ends the process with its status.
[[noreturn]] void main_sequence();

/// `ada2a_zepho`: prints the make-mode line, runs "make -f Makefile.2zepho"
/// through the shell and ends with its status (255 on a signal, 99 when the
/// shell cannot run).
[[noreturn]] void ada2a_zepho();

}  // namespace ovramake

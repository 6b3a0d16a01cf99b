#pragma once
// The student's log on the share, the terminal-and-log messages, and the shared
// problem file that notes what could not be logged.

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "driver/append_file.h"

namespace ovramake {

/// `vrai_pb`: appends message, "  :  ", the error's printed form and a line end,
/// with one write, to the edition's problem file. Every failure is ignored.
void vrai_pb(const ovra::Error& error, std::string_view message) noexcept;

/// The log of one student's compile attempts: a file kept open for the whole
/// run, or nothing when it could not be opened.
class Student_log {
 public:
  /// Opens log_path for appending; when it cannot be opened, notes it with
  /// `vrai_pb` ("Impossible d'ouvrir <path>") and the log stays silent.
  explicit Student_log(std::string log_path);

  /// `log`: appends text as given (no line end added). A failed write is noted
  /// with `vrai_pb` and the text is lost; later calls try again. Never throws.
  void log(std::string_view text) noexcept;

  /// `dlog`: prints text and a line end on standard output, flushed, then logs
  /// them. Throws ovra::Sys_error only when standard output fails.
  void dlog(std::string_view text);

 private:
  std::string path_;
  std::optional<Append_file> file_;
};

}  // namespace ovramake

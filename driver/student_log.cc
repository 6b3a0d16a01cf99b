/*
 * Logs a student's compile attempts to a file kept open for the run. When opening it or appending
 * to it fails, the failure is noted in the shared problem file through vrai_pb, which swallows
 * every error of its own, so logging never stops the run.
 */
#include "driver/student_log.h"

#include "common/program.h"
#include "driver/config.h"

namespace ovramake {

void vrai_pb(const ovra::Error& error, std::string_view message) noexcept {
  try {
    std::string line(message);
    line += "  :  ";
    line += error.printed();
    line += '\n';
    Append_file(std::string(config::problem_file())).append(line);
  } catch (...) {
    // Nowhere is left to report that the problem file failed: the run goes on.
  }
}

Student_log::Student_log(std::string log_path) : path_(std::move(log_path)) {
  try {
    file_.emplace(path_);
  } catch (const ovra::Sys_error& error) {
    vrai_pb(error, "Impossible d'ouvrir " + path_);
  }
}

void Student_log::log(std::string_view text) noexcept {
  if (!file_) return;
  try {
    file_->append(text);
  } catch (const ovra::Sys_error& error) {
    vrai_pb(error, "Le log dans " + path_ + " a échoué");
  }
}

void Student_log::dlog(std::string_view text) {
  std::string line(text);
  line += '\n';
  // Printing and flushing come before logging, so the terminal shows the line even when the log
  // write fails; a standard-output error propagates before log is reached.
  ovra::print(line);
  ovra::flush_stdout();
  log(line);
}

}  // namespace ovramake

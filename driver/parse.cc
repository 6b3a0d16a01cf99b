/*
 * Reads one Ada source through the tokenizer, steps the scan state until it ends, then turns the
 * with clauses of the last record into acteur names and prints them on one line.
 */
#include "driver/parse.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/file_descriptor.h"
#include "common/program.h"

namespace ovramake {

std::string before_dot(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

std::vector<std::string> find_acteurs(const std::string& file_name) {
  ovra::File_descriptor file(::open(file_name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) throw ovra::sys_error(file_name, errno);
  // The buffer lives only inside this lambda, so it is gone before the descriptor is closed below.
  scan_record last = [&] {
    lex_buffer buffer(file.get());
    buffer.set_file_name(file_name);
    return last_state(initial_record, scan_step(buffer), initial_state);
  }();
  // The descriptor is released even when close fails, and after EINTR it is closed all the same.
  if (file.close() != 0 && errno != EINTR) throw ovra::sys_error(errno);

  std::vector<std::string> acteurs;
  // For instance a clause naming Ada.Text_IO gives Ada.
  for (const std::string& name : last.withs) acteurs.push_back(before_dot(name));
  if (!acteurs.empty()) {
    std::string line = "[ovramake] acteurs utilises : ";
    for (const std::string& acteur : acteurs) line += acteur + " ";
    line += "\n";
    ovra::print(line);
    ovra::flush_stdout();
  }
  return acteurs;
}

}  // namespace ovramake

#include "driver/parse.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/program.h"

namespace ovramake {
namespace {

// The source file, open for reading from construction to close() or destruction.
class source_file {
 public:
  explicit source_file(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw ovra::sys_error(name, errno);
  }
  source_file(const source_file&) = delete;
  source_file& operator=(const source_file&) = delete;
  ~source_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  // Throws ovra::Sys_error with the system's message when closing fails.
  void close() {
    int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is released all the same on this system.
    if (::close(fd) != 0 && errno != EINTR) throw ovra::sys_error(errno);
  }

 private:
  int fd_;
};

}  // namespace

std::string before_dot(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

std::vector<std::string> find_acteurs(const std::string& file_name) {
  source_file file(file_name);
  scan_record last = [&] {
    lex_buffer buffer(file.fd());
    buffer.set_file_name(file_name);
    return last_state(initial_record, scan_step(buffer), initial_state);
  }();
  file.close();

  std::vector<std::string> acteurs;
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

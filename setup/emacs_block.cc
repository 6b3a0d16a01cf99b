#include "setup/emacs_block.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "common/error.h"
#include "setup/abort.h"
#include "common/file_descriptor.h"
#include "setup/startup_values.h"

namespace setup {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

/// Writes every byte of data to fd; throws the reason alone on failure.
void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw ovra::sys_error(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

/// Gathers the file's bytes and hands them to the descriptor in large writes.
class Block_writer {
 public:
  explicit Block_writer(int fd) : fd_(fd) {}

  void write_block(const Lines& block) {
    // The separator goes before every block, an empty one too: an empty block
    // leaves the state as it was, so the next block gets its own separator.
    if (!last_line_empty_) write_bytes("\n");
    for (const auto& line : block) write_line(line);
  }

  void flush() {
    write_all(fd_, buffer_);
    buffer_.clear();
  }

 private:
  void write_line(const std::string& line) {
    write_bytes(line);
    write_bytes("\n");
    last_line_empty_ = line.empty();
  }

  void write_bytes(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kChunk) flush();
  }

  int fd_;
  bool last_line_empty_ = true;
  std::string buffer_;
};

}  // namespace

Lines bloc(int year) {
  const Startup_values& v = startup_values();
  return {
      v.startcom,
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
      "(setq annee-eleve " + std::to_string(year) + ")",
      "(setq pelko-setup-version " + std::to_string(v.version) + ")",
      "(setq message-ennuyeux 't)",
      "",
      "(add-to-list 'load-path \"" + v.emacsdir + "\")",
      "(load \"ada-ovra\")",
      ";;",
      v.endcom,
  };
}

bool is_start_line(const std::string& line) {
  return line.find(startup_values().regstart) != std::string::npos;
}

bool is_end_line(const std::string& line) { return line.find(startup_values().regend) != std::string::npos; }

Lines read_lines(int fd) {
  Lines lines;
  std::string line;
  char chunk[kChunk];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ovra::sys_error(errno);
    }
    if (got == 0) break;
    std::string_view bytes(chunk, static_cast<std::size_t>(got));
    for (auto feed = bytes.find('\n'); feed != std::string_view::npos; feed = bytes.find('\n')) {
      line.append(bytes.substr(0, feed));
      lines.push_back(std::move(line));
      line.clear();
      bytes.remove_prefix(feed + 1);
    }
    line.append(bytes);
  }
  if (!line.empty()) lines.push_back(std::move(line));
  std::reverse(lines.begin(), lines.end());
  return lines;
}

Lines remove_block(bool inside, Lines kept, const Lines& lines) {
  // The walk meets the lines last first, so an end line opens a block and a
  // start line closes it; kept lines are gathered last first too.
  Lines outside;
  for (const auto& line : lines) {
    const bool start = is_start_line(line);
    const bool end = is_end_line(line);
    if (start && end) throw ovra::Failure("Debut et fin de bloc sur la meme ligne !");
    if (start) {
      if (!inside) throw ovra::Failure("Debut de bloc mais pas de fin de bloc !");
      inside = false;
    } else if (end) {
      if (inside) throw ovra::Failure("Deux fins de bloc rencontrées !");
      inside = true;
    } else if (!inside) {
      outside.push_back(line);
    }
  }
  if (inside) throw ovra::Failure("Fin de bloc sans debut de bloc");
  std::reverse(outside.begin(), outside.end());
  outside.insert(outside.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  return outside;
}

void create(const ui_callbacks& ui, const std::string& path, const std::vector<Lines>& blocks) {
  try {
    ovra::File_descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid()) throw ovra::sys_error(path, errno);
    Block_writer writer(file.get());
    for (const auto& block : blocks) writer.write_block(block);
    writer.flush();
    if (file.close() != 0) throw ovra::sys_error(errno);
  } catch (const ovra::Sys_error& error) {
    ui.error("L'écriture du fichier " + path + " a échoué :\n" + error.message() + "\n");
    abort(ui);
  }
}

}  // namespace setup

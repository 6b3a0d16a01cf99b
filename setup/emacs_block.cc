#include "setup/emacs_block.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "common/write_all.h"
#include "setup/abort.h"
#include "setup/startup_values.h"
#include "setup/whole_file.h"

namespace setup {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

/// Gathers the file's bytes and hands them to the descriptor in large writes.
class Block_writer {
 public:
  explicit Block_writer(int fd) : fd_(fd) {}

  void write_block(const Line_buffer& block) {
    // The separator goes before every block, an empty one too: an empty block
    // leaves the state as it was, so the next block gets its own separator.
    if (!last_line_empty_) write_bytes("\n");
    write_bytes(block.bytes());
    if (!block.empty()) last_line_empty_ = block.last_line_empty();
  }

  void flush() {
    ovra::write_all(fd_, buffer_);
    buffer_.clear();
  }

 private:
  void write_bytes(std::string_view bytes) {
    // A file's worth of lines goes straight to the descriptor rather than through a copy.
    if (bytes.size() >= kChunk) {
      flush();
      ovra::write_all(fd_, bytes);
      return;
    }
    buffer_ += bytes;
    if (buffer_.size() >= kChunk) flush();
  }

  int fd_;
  bool last_line_empty_ = true;
  std::string buffer_;
};

/// Where the line whose line feed stands at offset feed of bytes begins.
std::size_t line_begin(std::string_view bytes, std::size_t feed) {
  // A plain backward search rather than memrchr, whose sanitizer check covers the
  // whole range before the line on every call and so makes the walk quadratic.
  const std::size_t previous = bytes.substr(0, feed).rfind('\n');
  return previous == std::string_view::npos ? 0 : previous + 1;
}

/// How many bytes fd is expected to give: a regular file's size, else nothing known.
std::size_t expected_size(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::size_t>(status.st_size);
}

}  // namespace

Line_buffer::Line_buffer(const Lines& lines) {
  for (const auto& line : lines) push_back(line);
}

Line_buffer Line_buffer::of_bytes(std::string bytes) {
  Line_buffer lines;
  lines.bytes_ = std::move(bytes);
  if (!lines.bytes_.empty() && lines.bytes_.back() != '\n') lines.bytes_ += '\n';
  return lines;
}

void Line_buffer::push_back(std::string_view line) {
  bytes_ += line;
  bytes_ += '\n';
}

std::string Line_buffer::take_bytes() && { return std::exchange(bytes_, {}); }

bool Line_buffer::last_line_empty() const { return bytes_ == "\n" || bytes_.ends_with("\n\n"); }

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

bool is_start_line(std::string_view line) {
  return line.find(startup_values().regstart) != std::string_view::npos;
}

bool is_end_line(std::string_view line) {
  return line.find(startup_values().regend) != std::string_view::npos;
}

Lines_last_first read_lines(int fd) {
  // The whole file goes into one buffer sized from the start, so that reading
  // never holds two copies of it; the spare byte takes a missing last line feed.
  std::string bytes(std::max(expected_size(fd) + 1, kChunk), '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(2 * bytes.size());
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ovra::sys_error(errno);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return Lines_last_first(Line_buffer::of_bytes(std::move(bytes)));
}

Line_buffer remove_block(bool inside, Lines kept, Lines_last_first lines) {
  std::string bytes = std::move(lines).file_order().take_bytes();
  char* const data = bytes.data();
  // The walk meets the lines last first, so an end line opens a block and a
  // start line closes it. The kept lines gather at the end of the buffer, in
  // file order: [write, size) holds those already moved there, and [end, run_end)
  // those kept since the last dropped line, still in place.
  std::size_t write = bytes.size();
  std::size_t run_end = bytes.size();
  std::size_t end = bytes.size();
  const auto move_run = [&] {
    const std::size_t length = run_end - end;
    write -= length;
    if (write != end) std::memmove(data + write, data + end, length);
  };
  while (end > 0) {
    const std::size_t feed = end - 1;
    const std::size_t begin = line_begin(bytes, feed);
    const std::string_view line(data + begin, feed - begin);
    const bool start = is_start_line(line);
    const bool stop = is_end_line(line);
    if (start && stop) throw ovra::Failure("Debut et fin de bloc sur la meme ligne !");
    bool keep = false;
    if (start) {
      if (!inside) throw ovra::Failure("Debut de bloc mais pas de fin de bloc !");
      inside = false;
    } else if (stop) {
      if (inside) throw ovra::Failure("Deux fins de bloc rencontrées !");
      inside = true;
    } else {
      keep = !inside;
    }
    if (!keep) {
      move_run();
      run_end = begin;
    }
    end = begin;
  }
  if (inside) throw ovra::Failure("Fin de bloc sans debut de bloc");
  move_run();
  bytes.erase(0, write);
  Line_buffer outside = Line_buffer::of_bytes(std::move(bytes));
  for (const auto& line : kept) outside.push_back(line);
  return outside;
}

void create(const ui_callbacks& ui, const std::string& path, std::span<const Line_buffer> blocks,
            Other_entry other) {
  try {
    Whole_file file(path, std::nullopt, other);
    Block_writer writer(file.fd());
    for (const auto& block : blocks) writer.write_block(block);
    writer.flush();
    file.commit();
  } catch (const ovra::Sys_error& error) {
    ui.error("L'écriture du fichier " + path + " a échoué :\n" + error.message() + "\n");
    abort(ui);
  }
}

void create(const ui_callbacks& ui, const std::string& path, const std::vector<Lines>& blocks,
            Other_entry other) {
  std::vector<Line_buffer> buffers;
  buffers.reserve(blocks.size());
  for (const auto& block : blocks) buffers.emplace_back(block);
  create(ui, path, buffers, other);
}

}  // namespace setup

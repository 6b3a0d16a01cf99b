#pragma once
// The marked block of course settings in the Emacs start-up file: building it,
// reading a file's lines, removing old blocks, and writing the file anew.
// Lines are byte strings without their line feed; no encoding is applied.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/ui_callbacks.h"
#include "setup/whole_file.h"

namespace setup {

/// Lines held one by one, first line first.
using Lines = std::vector<std::string>;

/// Lines held end to end in one byte string, first line first, each followed by its line feed:
/// a file's lines take about the file's size, however many or long they are. Move-only, so that
/// a file's worth of bytes is never copied by accident.
class Line_buffer {
 public:
  /// No line.
  Line_buffer() = default;
  /// The lines, first line first.
  explicit Line_buffer(const Lines& lines);
  Line_buffer(Line_buffer&&) noexcept = default;
  Line_buffer& operator=(Line_buffer&&) noexcept = default;
  Line_buffer(const Line_buffer&) = delete;
  Line_buffer& operator=(const Line_buffer&) = delete;

  /// The lines of a file's bytes: the line feed of a last line that lacks one is added.
  static Line_buffer of_bytes(std::string bytes);
  /// Adds line (which holds no line feed) after the last line.
  void push_back(std::string_view line);

  /// Every line followed by its line feed, first line first: the bytes to write to a file.
  const std::string& bytes() const { return bytes_; }
  /// Gives up the bytes, as bytes() gives them; no line is left.
  std::string take_bytes() &&;
  /// Whether there is no line.
  bool empty() const { return bytes_.empty(); }
  /// Whether there is a last line and it is empty.
  bool last_line_empty() const;

 private:
  std::string bytes_;
};

/// A file's lines as read_lines gives them: held in file order in a Line_buffer, and walked
/// last line first by remove_block, which starts from the end of the bytes.
class Lines_last_first {
 public:
  /// No line.
  Lines_last_first() = default;
  /// The lines of file_order, to be walked last line first.
  explicit Lines_last_first(Line_buffer file_order) : lines_(std::move(file_order)) {}

  /// Gives up the lines, in file order.
  Line_buffer file_order() && { return std::move(lines_); }

 private:
  Line_buffer lines_;
};

/// The 31 lines of the block for year, first line first, with the current
/// version and course Emacs folder.
Lines bloc(int year);

/// Whether line holds the start keyword.
bool is_start_line(std::string_view line);

/// Whether line holds the end keyword.
bool is_end_line(std::string_view line);

/// Every line of the open descriptor fd up to its end, to be walked last line first; bytes
/// after the last line feed make one more line. Carriage returns stay in the
/// lines. Does not close fd. Throws ovra::Sys_error (the reason alone) when a read fails.
Lines_last_first read_lines(int fd);

/// Walks lines from the last line to the first and gives the lines outside every
/// marked block, first line first, followed by kept; they stay in the storage of
/// lines. Throws ovra::Failure with one of four messages on a malformed marker.
Line_buffer remove_block(bool inside, Lines kept, Lines_last_first lines);

/// Writes the file at path afresh from blocks, one empty line between two blocks unless the
/// last line written was empty. The file is replaced whole (Whole_file): path holds either what
/// it held or the complete new file, which gets replacement_access(path); an entry at path that
/// is not a regular file is written through (truncated and written in place) or replaced, as
/// other says. On a system error,
/// shows it through ui.error and calls abort: returns only on success.
void create(const ui_callbacks& ui, const std::string& path, std::span<const Line_buffer> blocks,
            Other_entry other);

/// create with blocks of lines held one by one.
void create(const ui_callbacks& ui, const std::string& path, const std::vector<Lines>& blocks,
            Other_entry other);

}  // namespace setup

#pragma once
// The marked block of course settings in the Emacs start-up file: building it,
// reading a file's lines, removing old blocks, and writing the file anew.
// Lines are byte strings without their line feed; no encoding is applied.

#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/ui_callbacks.h"

namespace setup {

/// Lines held one by one, in the order that each operation states.
using Lines = std::vector<std::string>;

/// Lines held end to end in one byte string, each followed by its line feed, first line
/// first: a file's lines take about the file's size, however many or long they are.
/// Move-only, so that a file's worth of bytes is never copied by accident.
class Line_buffer {
 public:
  /// Visits the lines, without copying them, as views into the buffer.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    /// An iterator that visits nothing.
    const_iterator() = default;
    /// The line that starts at offset begin of bytes; bytes.size() is the end.
    const_iterator(const std::string& bytes, std::size_t begin) : bytes_(&bytes), begin_(begin) {}
    /// The line, without its line feed.
    std::string_view operator*() const;
    /// Moves to the next line.
    const_iterator& operator++();
    /// Moves to the next line; gives the iterator as it was.
    const_iterator operator++(int);
    /// Moves to the previous line.
    const_iterator& operator--();
    /// Moves to the previous line; gives the iterator as it was.
    const_iterator operator--(int);
    /// Whether both stand at the same line of the same buffer.
    bool operator==(const const_iterator&) const = default;

   private:
    const std::string* bytes_ = nullptr;
    std::size_t begin_ = 0;
  };

  /// No line.
  Line_buffer() = default;
  /// The lines, first line first.
  explicit Line_buffer(const Lines& lines);
  Line_buffer(Line_buffer&&) noexcept = default;
  Line_buffer& operator=(Line_buffer&&) noexcept = default;
  Line_buffer(const Line_buffer&) = delete;
  Line_buffer& operator=(const Line_buffer&) = delete;

  /// The lines of bytes in a file's form: the line feed of a last line that lacks one is added.
  static Line_buffer of_bytes(std::string bytes);
  /// Adds line (which holds no line feed) after the last line.
  void push_back(std::string_view line);

  /// Every line followed by its line feed: the bytes to write to a file.
  const std::string& bytes() const { return bytes_; }
  /// Gives up the bytes, every line followed by its line feed; no line is left.
  std::string take_bytes() &&;
  /// Whether there is no line.
  bool empty() const { return bytes_.empty(); }
  /// The number of lines (counted: one pass over the bytes).
  std::size_t size() const;
  /// Whether there is a last line and it is empty.
  bool last_line_empty() const;

  /// The first line.
  const_iterator begin() const { return {bytes_, 0}; }
  /// Past the last line.
  const_iterator end() const { return {bytes_, bytes_.size()}; }

  /// Whether both hold the same lines in the same order.
  friend bool operator==(const Line_buffer& buffer, const Lines& lines);

 private:
  std::string bytes_;
};

/// A file's lines seen last line first, as read_lines gives them, held in a Line_buffer.
class Lines_last_first {
 public:
  /// No line.
  Lines_last_first() = default;
  /// The lines of file_order, to be seen last line first.
  explicit Lines_last_first(Line_buffer file_order) : lines_(std::move(file_order)) {}
  /// Lines held one by one, last line first.
  Lines_last_first(const Lines& last_first);

  /// Every line copied, last line first.
  operator Lines() const;
  /// Gives up the lines, first line first.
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

/// Every line of the open descriptor fd up to its end, last line first; bytes
/// after the last line feed make one more line. Carriage returns stay in the
/// lines. Does not close fd. Throws ovra::Sys_error (the reason alone) when a read fails.
Lines_last_first read_lines(int fd);

/// Walks lines (last line first) backwards and gives the lines outside every
/// marked block, first line first, followed by kept; they stay in the storage of
/// lines. Throws ovra::Failure with one of four messages on a malformed marker.
Line_buffer remove_block(bool inside, Lines kept, Lines_last_first lines);

/// Writes the file at path afresh (0666 less the umask when created) from blocks,
/// one empty line between two blocks unless the last line written was empty.
/// On a system error, shows it through ui.error and calls abort: returns only on success.
void create(const ui_callbacks& ui, const std::string& path, std::span<const Line_buffer> blocks);

/// create with blocks of lines held one by one.
void create(const ui_callbacks& ui, const std::string& path, const std::vector<Lines>& blocks);

}  // namespace setup

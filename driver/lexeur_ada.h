#pragma once
// The Ada tokenizer: cuts an open source file into the coarse tokens the
// structure checker needs, recording where each one starts. It never rejects a
// byte sequence: a byte that no other rule takes is an `Other` token.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/read_buffer.h"

namespace ovramake {

/// The 11 kinds of token, in this order.
enum class token_kind {
  Keyword,
  Char_lit,
  Colon,
  Eof,
  Ident,
  Comma,
  Semicolon,
  Number,
  Other,
  String_lit,
  Lparen
};

/// The kind's name as written in the enumeration ("Keyword", "Eof", ...).
std::string_view kind_name(token_kind kind);

/// A place in a source file. Its column is offset - line_start + 1, in bytes.
struct source_position {
  std::string file_name;        ///< as the caller set it; empty by default
  std::int64_t line = 1;        ///< 1 for the first line
  std::int64_t line_start = 0;  ///< byte offset of the first byte of the line
  std::int64_t offset = 0;      ///< byte offset from the start of the input

  /// offset - line_start + 1.
  std::int64_t column() const { return offset - line_start + 1; }
  bool operator==(const source_position&) const = default;
};

/// The tokenizer's input state over one source. It reads blocks as the
/// tokenizer needs bytes and keeps only what the match in progress may still
/// need, so that its memory does not grow with the source nor with its lines:
/// blanks and comment text are dropped as they are passed, and on a regular
/// file a fall-back reads the bytes behind it from the file again, never past
/// the end the scan met first. Only a long identifier or number, whose bytes
/// are its lexeme, and, on an input that cannot seek, a long comment or string
/// line, are held whole.
class lex_buffer {
 public:
  /// Bytes read from the file at a time.
  static constexpr std::size_t default_block_size = read_buffer::default_block_size;
  /// The longest lexeme a String_lit has: a longer string literal's lexeme is
  /// its first string_lexeme_limit bytes, as nothing reads a string's text.
  static constexpr std::size_t string_lexeme_limit = 1024 * 1024;

  /// Reads the open file descriptor fd, which the caller owns and closes; a
  /// regular file is read again from the fall-back point after a fall-back.
  explicit lex_buffer(int fd, std::size_t block_size = default_block_size) : input_(fd, block_size) {}
  /// Reads through reader, which cannot go back: the bytes a fall-back may
  /// need are held until the match is decided.
  explicit lex_buffer(byte_reader reader, std::size_t block_size = default_block_size)
      : input_(std::move(reader), nullptr, block_size) {}
  /// For the tests: reads through reader, which seek moves to any offset
  /// already read, so that a fall-back reads the bytes behind it again, as
  /// from a regular file.
  lex_buffer(byte_reader reader, byte_seeker seek, std::size_t block_size = default_block_size)
      : input_(std::move(reader), std::move(seek), block_size) {}
  lex_buffer(const lex_buffer&) = delete;
  lex_buffer& operator=(const lex_buffer&) = delete;

  /// The bytes of the last token given, case kept (a String_lit's cut to
  /// string_lexeme_limit); valid until the next token.
  std::string_view lexeme() const { return lexeme_; }
  /// Where the last token given starts.
  const source_position& start_position() const { return start_; }
  /// The position just after the last match.
  const source_position& current_position() const { return current_; }
  /// Names the source in every later position; call it before the first token.
  void set_file_name(std::string name);
  /// The bytes of memory held for the input and the lexemes, which never shrink:
  /// the most the scan has needed so far.
  std::size_t held_bytes() const { return input_.held_bytes() + long_string_.capacity(); }

 private:
  friend token_kind token(lex_buffer& buffer);
  friend void new_line(lex_buffer& buffer);

  // Byte i of the match in progress (counted from its first byte), reading
  // more of the input when needed; -1 past the end of the input.
  int byte(std::size_t i) { return input_.byte(i); }
  // Ends the match in progress after its first n bytes.
  void consume(std::size_t n) {
    input_.consume(n);
    current_.offset += static_cast<std::int64_t>(n);
  }
  // Makes the next match start at offset, which is not past the bytes read.
  void restart_at(std::int64_t offset) {
    input_.restart_at(offset);
    current_.offset = offset;
  }
  token_kind give(std::size_t n, token_kind kind);
  // Gives a token of this lexeme that started at offset start (on the current
  // line), the next match starting at offset next.
  token_kind give_from(std::int64_t start, std::string_view lexeme, std::int64_t next, token_kind kind);
  std::size_t identifier_length();
  std::size_t number_length();
  std::size_t numeral_end(std::size_t i, bool extended);
  std::size_t exponent_end(std::size_t i);
  token_kind string_token();
  bool skip_comment();

  read_buffer input_;
  // No line end lies from this offset to the end of the input (a comment
  // found none): every later "--" is two Other tokens at once.
  std::int64_t no_line_end_from_ = INT64_MAX;
  // The lexeme of a string literal whose first bytes were dropped from the input.
  std::string long_string_;
  std::string_view lexeme_;
  source_position start_;
  source_position current_;
};

/// Matches the next token, skipping blanks, line ends and comments, and leaves
/// its lexeme and start position in buffer. Gives Eof (empty lexeme) at the end
/// of the input, and again on every later call. Throws ovra::Sys_error on a
/// read error; no input makes it fail otherwise.
token_kind token(lex_buffer& buffer);

/// Counts one line: line + 1, and line_start set to the current offset.
void new_line(lex_buffer& buffer);

/// A table from upper-case words to token kinds (open addressing over a power
/// of two of slots, with a hash cheap enough to run for every identifier).
class keyword_hashtable {
 public:
  /// An empty table with room for initial_size words.
  explicit keyword_hashtable(std::size_t initial_size);
  /// Adds word with kind, or gives an existing word the new kind.
  void add(std::string_view word, token_kind kind);
  /// The kind of word, or nullptr when the table does not hold it. The tokenizer
  /// itself never calls it: it tests each word against the table's words of the
  /// same length and first and last letters, which gives the same answer faster.
  const token_kind* find(std::string_view word) const;
  /// The number of words held.
  std::size_t size() const { return count_; }
  /// Every word with its kind, in no particular order.
  std::vector<std::pair<std::string, token_kind>> entries() const;

 private:
  // A word of at most 15 bytes packed in 16: its bytes, zeros, its length in
  // the last byte; {0, 0} for a longer word, which is compared as text.
  struct packed {
    std::uint64_t low = 0, high = 0;
    bool operator==(const packed&) const = default;
  };
  struct slot {
    bool used = false;
    packed key;
    std::string word;
    token_kind kind = token_kind::Keyword;
  };
  static packed pack(std::string_view word);
  static std::size_t hash(const packed& key, std::string_view word);
  std::size_t slot_of(std::string_view word) const;
  std::vector<slot> slots_;
  std::size_t count_ = 0;
};

/// A new table of initial size initial_size holding pairs, added in list order.
keyword_hashtable create_hashtable(std::size_t initial_size,
                                   const std::vector<std::pair<std::string, token_kind>>& pairs);

/// The 69 reserved words of Ada 95, upper case, each mapped to Keyword.
extern const keyword_hashtable keyword_table;

}  // namespace ovramake

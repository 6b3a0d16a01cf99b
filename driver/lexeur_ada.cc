#include "driver/lexeur_ada.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace ovramake {
namespace {

// What the first byte of a match can start.
enum class byte_class : std::uint8_t {
  other,
  blank,
  lf,
  cr,
  colon,
  lparen,
  comma,
  semicolon,
  letter,
  digit,
  apostrophe,
  minus,
  quote,
};

constexpr std::array<byte_class, 256> make_classes() {
  std::array<byte_class, 256> classes{};
  classes[' '] = classes['\t'] = classes['\f'] = byte_class::blank;
  classes['\n'] = byte_class::lf;
  classes['\r'] = byte_class::cr;
  classes[':'] = byte_class::colon;
  classes['('] = byte_class::lparen;
  classes[','] = byte_class::comma;
  classes[';'] = byte_class::semicolon;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = classes[c - 'a' + 'A'] = byte_class::letter;
  for (int c = '0'; c <= '9'; ++c) classes[c] = byte_class::digit;
  classes['\''] = byte_class::apostrophe;
  classes['-'] = byte_class::minus;
  classes['"'] = byte_class::quote;
  return classes;
}
constexpr std::array<byte_class, 256> classes = make_classes();

constexpr std::array<bool, 256> make_extended_digits() {
  std::array<bool, 256> extended{};
  for (int c = 0; c < 256; ++c)
    extended[c] = classes[c] == byte_class::letter || classes[c] == byte_class::digit;
  return extended;
}
constexpr std::array<bool, 256> extended_digits = make_extended_digits();

// -1 (the end of the input) is neither a digit nor a letter.
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_extended_digit(int c) { return c >= 0 && extended_digits[c]; }

// The first byte at or after at that is not a space, eight bytes at a time
// where the byte order allows: indentation comes in runs. Stops at the NUL
// after the bytes read at the latest, and the input's tail makes every load in
// bounds.
std::size_t skip_spaces(const char* data, std::size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    for (;;) {
      std::uint64_t word;
      std::memcpy(&word, data + at, sizeof word);
      // The bytes that are not spaces are the nonzero bytes of differ.
      std::uint64_t differ = word ^ 0x2020202020202020u;
      if (differ != 0) return at + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
      at += sizeof word;
    }
  } else {
    while (data[at] == ' ') ++at;
    return at;
  }
}

// The longest reserved words, "procedure", "protected" and "terminate", have 9 bytes.
constexpr std::size_t longest_keyword = 9;

}  // namespace

std::string_view kind_name(token_kind kind) {
  static constexpr std::string_view names[] = {"Keyword", "Char_lit",   "Colon",     "Eof",
                                               "Ident",   "Comma",      "Semicolon", "Number",
                                               "Other",   "String_lit", "Lparen"};
  return names[static_cast<int>(kind)];
}

keyword_hashtable::keyword_hashtable(std::size_t initial_size) {
  std::size_t slots = 16;
  while (slots < initial_size) slots *= 2;
  slots_.resize(slots);
}

keyword_hashtable::packed keyword_hashtable::pack(std::string_view word) {
  packed key;
  std::size_t n = word.size();
  if (n > 15) return key;
  // Shifts rather than a copy: a short loop the compiler keeps inline.
  for (std::size_t i = 0; i < n && i < 8; ++i)
    key.low |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
  for (std::size_t i = 8; i < n; ++i)
    key.high |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * (i - 8));
  key.high |= std::uint64_t{n} << 56;
  return key;
}

std::size_t keyword_hashtable::hash(const packed& key, std::string_view word) {
  std::uint64_t h;
  if (word.size() <= 15) {
    h = key.low * 0x9e3779b97f4a7c15u ^ key.high * 0xc2b2ae3d27d4eb4fu;
  } else {
    h = 0xcbf29ce484222325u;
    for (unsigned char c : word) h = (h ^ c) * 0x100000001b3u;
  }
  return static_cast<std::size_t>(h ^ (h >> 31));
}

// The slot holding word, or the free slot where it would go.
std::size_t keyword_hashtable::slot_of(std::string_view word) const {
  packed key = pack(word);
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash(key, word) & mask;; i = (i + 1) & mask) {
    const slot& s = slots_[i];
    if (!s.used) return i;
    if (s.key == key && (word.size() <= 15 || s.word == word)) return i;
  }
}

void keyword_hashtable::add(std::string_view word, token_kind kind) {
  // Keep at least half the slots free, so that probes stay short and end.
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<slot> old = std::move(slots_);
    slots_.assign(2 * old.size(), slot{});
    count_ = 0;
    for (slot& s : old) {
      if (s.used) add(s.word, s.kind);
    }
  }
  slot& s = slots_[slot_of(word)];
  if (!s.used) {
    s.used = true;
    s.key = pack(word);
    s.word = word;
    ++count_;
  }
  s.kind = kind;
}

const token_kind* keyword_hashtable::find(std::string_view word) const {
  const slot& s = slots_[slot_of(word)];
  return s.used ? &s.kind : nullptr;
}

std::vector<std::pair<std::string, token_kind>> keyword_hashtable::entries() const {
  std::vector<std::pair<std::string, token_kind>> all;
  for (const slot& s : slots_) {
    if (s.used) all.emplace_back(s.word, s.kind);
  }
  return all;
}

keyword_hashtable create_hashtable(std::size_t initial_size,
                                   const std::vector<std::pair<std::string, token_kind>>& pairs) {
  keyword_hashtable table(initial_size);
  for (const auto& [word, kind] : pairs) table.add(word, kind);
  return table;
}

namespace {
std::vector<std::pair<std::string, token_kind>> ada95_reserved_words() {
  std::vector<std::pair<std::string, token_kind>> pairs;
  for (const char* word :
       {"ABORT",    "ABS",     "ABSTRACT", "ACCEPT",  "ACCESS",    "ALIASED",   "ALL",       "AND",
        "ARRAY",    "AT",      "BEGIN",    "BODY",    "CASE",      "CONSTANT",  "DECLARE",   "DELAY",
        "DELTA",    "DIGITS",  "DO",       "ELSE",    "ELSIF",     "END",       "ENTRY",     "EXCEPTION",
        "EXIT",     "FOR",     "FUNCTION", "GENERIC", "GOTO",      "IF",        "IN",        "IS",
        "LIMITED",  "LOOP",    "MOD",      "NEW",     "NOT",       "NULL",      "OF",        "OR",
        "OTHERS",   "OUT",     "PACKAGE",  "PRAGMA",  "PRIVATE",   "PROCEDURE", "PROTECTED", "RAISE",
        "RANGE",    "RECORD",  "REM",      "RENAMES", "REQUEUE",   "RETURN",    "REVERSE",   "SELECT",
        "SEPARATE", "SUBTYPE", "TAGGED",   "TASK",    "TERMINATE", "THEN",      "TYPE",      "UNTIL",
        "USE",      "WHEN",    "WHILE",    "WITH",    "XOR"}) {
    pairs.emplace_back(word, token_kind::Keyword);
  }
  return pairs;
}
}  // namespace

const keyword_hashtable keyword_table = create_hashtable(149, ada95_reserved_words());

namespace {

// The reserved words by (length, first letter, last letter): most identifiers
// have the shape of none, and the others are compared with the one or two words
// of their shape, which costs far less than a lookup in keyword_table.
struct keyword_shapes {
  // At most two reserved words share a shape (PACKAGE and PRIVATE, RAISE and RANGE, ...).
  static constexpr std::size_t per_shape = 2;
  // The table's words with their kinds, never changed once the constructor is done.
  std::vector<std::pair<std::string, token_kind>> all = keyword_table.entries();
  // For each shape, 1 + the index in all of each word of that shape, 0 past them.
  std::array<std::array<std::uint8_t, per_shape>, (longest_keyword + 1) * 26 * 26> words{};
  static std::size_t index(std::size_t length, char first, char last) {
    return (length * 26 + static_cast<std::size_t>(first - 'A')) * 26 + static_cast<std::size_t>(last - 'A');
  }
  keyword_shapes() {
    if (all.size() >= 255) std::abort();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::string& word = all[i].first;
      // Every reserved word is made of letters; another word could not be told by its shape.
      bool letters = std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
      if (!letters || word.size() < 2 || word.size() > longest_keyword) std::abort();
      auto& same_shape = words[index(word.size(), word.front(), word.back())];
      auto free = std::find(same_shape.begin(), same_shape.end(), 0);
      if (free == same_shape.end()) std::abort();
      *free = static_cast<std::uint8_t>(i + 1);
    }
  }
  // The kind keyword_table gives word upper-cased, or nullptr when it does not
  // hold it. The first byte of word is a letter.
  const token_kind* find(std::string_view word) const {
    std::size_t n = word.size();
    if (n > longest_keyword) return nullptr;
    // Clearing bit 5 upper-cases a letter and makes no other byte a letter, so
    // a byte matches a reserved word's letter exactly when it is that letter in
    // either case.
    char first = static_cast<char>(word[0] & 0xDF), last = static_cast<char>(word[n - 1] & 0xDF);
    if (last < 'A' || last > 'Z') return nullptr;
    for (std::uint8_t at : words[index(n, first, last)]) {
      if (at == 0) return nullptr;
      // Words of the same shape have the same length (at least 2), first and last letters.
      const std::string& candidate = all[at - 1].first;
      std::size_t k = 1;
      while (k < n - 1 && (word[k] & 0xDF) == candidate[k]) ++k;
      if (k == n - 1) return &all[at - 1].second;
    }
    return nullptr;
  }
};
const keyword_shapes shapes;

}  // namespace

void lex_buffer::set_file_name(std::string name) {
  start_.file_name = name;
  current_.file_name = std::move(name);
}

void new_line(lex_buffer& buffer) {
  buffer.current_.line += 1;
  buffer.current_.line_start = buffer.current_.offset;
}

token_kind lex_buffer::give(std::size_t n, token_kind kind) {
  start_.line = current_.line;
  start_.line_start = current_.line_start;
  start_.offset = current_.offset;
  lexeme_ = std::string_view(input_.match_data(), n);
  consume(n);
  return kind;
}

token_kind lex_buffer::give_from(std::int64_t start, std::string_view lexeme, std::int64_t next,
                                 token_kind kind) {
  start_.line = current_.line;
  start_.line_start = current_.line_start;
  start_.offset = start;
  lexeme_ = lexeme;
  restart_at(next);
  return kind;
}

std::size_t lex_buffer::identifier_length() {
  std::size_t n = 1;
  for (;;) {
    // Run over the letters and digits already read, without byte()'s checks.
    const char* from = input_.match_data();
    const char* p = from + n;
    // The NUL after the bytes read stops the run at the latest there.
    while (extended_digits[static_cast<unsigned char>(*p)]) ++p;
    n = static_cast<std::size_t>(p - from);
    int c = byte(n);
    if (is_extended_digit(c)) {
      ++n;
    } else if ((c == '.' || c == '_') && is_extended_digit(byte(n + 1))) {
      n += 2;
    } else {
      return n;
    }
  }
}

// The end of a numeral (of extended digits when extended) starting at byte i,
// or i itself when none starts there.
std::size_t lex_buffer::numeral_end(std::size_t i, bool extended) {
  auto is_part = [extended](int c) { return extended ? is_extended_digit(c) : is_digit(c); };
  if (!is_part(byte(i))) return i;
  ++i;
  for (;;) {
    int c = byte(i);
    if (is_part(c)) {
      ++i;
    } else if (c == '_' && is_part(byte(i + 1))) {
      i += 2;
    } else {
      return i;
    }
  }
}

// The end of an exponent starting at byte i, or i itself when none completes there.
std::size_t lex_buffer::exponent_end(std::size_t i) {
  int c = byte(i);
  if (c != 'E' && c != 'e') return i;
  std::size_t digits = i + 1;
  c = byte(digits);
  if (c == '+' || c == '-') ++digits;
  std::size_t end = numeral_end(digits, false);
  return end > digits ? end : i;
}

std::size_t lex_buffer::number_length() {
  std::size_t numeral = numeral_end(0, false);
  if (byte(numeral) == '#') {
    std::size_t based = numeral_end(numeral + 1, true);
    if (based > numeral + 1) {
      if (byte(based) == '.') {
        std::size_t fraction = numeral_end(based + 1, true);
        // A '.' without digits cannot be followed by the closing '#'.
        based = fraction > based + 1 ? fraction : 0;
      }
      if (based != 0 && byte(based) == '#') return exponent_end(based + 1);
    }
    // No closing '#': the decimal numeral before it is the longest complete match.
    return numeral;
  }
  std::size_t end = numeral;
  if (byte(end) == '.') {
    std::size_t fraction = numeral_end(end + 1, false);
    if (fraction > end + 1) end = fraction;
  }
  return exponent_end(end);
}

// The longest complete string literal here, or Other for its opening quote
// when there is none. On a seekable input, once the match has outgrown a block
// its bytes are dropped as they are passed, before more input is read, the
// lexeme's first bytes kept aside.
token_kind lex_buffer::string_token() {
  const std::int64_t start = current_.offset;
  std::size_t dropped = 0;   // bytes of the match no longer held in the input
  std::size_t complete = 0;  // length of the longest complete literal, 0 when none
  std::size_t i = 1;         // the next byte to examine, counted from the match
  // Drops the i bytes passed, when the input allows it, and starts the match at byte i.
  auto drop_passed = [&] {
    if (!input_.can_drop(i)) return;
    if (dropped == 0) {
      long_string_.clear();
      long_string_.reserve(string_lexeme_limit);
    }
    if (long_string_.size() < string_lexeme_limit) {
      long_string_.append(input_.match_data(), std::min(i, string_lexeme_limit - long_string_.size()));
    }
    consume(i);
    dropped += i;
    i = 0;
  };
  for (;;) {
    // Run over the bytes read up to a double quote or an LF.
    const char* match = input_.match_data();
    const char* p = match + i;
    const char* to = input_.data() + input_.read_end();
    while (p < to && *p != '"' && *p != '\n') ++p;
    i = static_cast<std::size_t>(p - match);
    if (p == to) {
      drop_passed();
      if (byte(i) < 0) break;
      continue;
    }
    if (*p == '\n') break;
    // A double quote ends the literal, unless a second one follows it.
    ++i;
    complete = dropped + i;
    // In a run of quotes the scan never reaches the end of the bytes read: the
    // check of the second quote is where the next block is read.
    if (p + 1 == to) drop_passed();
    if (byte(i) != '"') break;
    ++i;
  }
  if (complete == 0) return give_from(start, "\"", start + 1, token_kind::Other);
  std::size_t length = std::min(complete, string_lexeme_limit);
  std::string_view lexeme;
  if (dropped == 0) {
    lexeme = std::string_view(input_.match_data(), length);
  } else {
    // The bytes from the first still held (at the match) to the lexeme's end.
    if (length > long_string_.size()) long_string_.append(input_.match_data(), length - long_string_.size());
    lexeme = std::string_view(long_string_.data(), length);
  }
  return give_from(start, lexeme, start + static_cast<std::int64_t>(complete), token_kind::String_lit);
}

// Skips the comment here with its line end and gives true. When no line end
// closes it, records that none lies between here and the end of the input,
// gives the first '-' as an Other token for the caller to return, and gives
// false. On a seekable input, the comment's text is dropped as it is passed.
bool lex_buffer::skip_comment() {
  const std::int64_t start = current_.offset;
  std::size_t i = 2;
  for (;;) {
    // Run over the bytes read up to a line end.
    const char* match = input_.match_data();
    const char* p = match + i;
    const char* to = input_.data() + input_.read_end();
    while (p < to && *p != '\n' && *p != '\r') ++p;
    i = static_cast<std::size_t>(p - match);
    if (p < to) break;
    if (input_.can_drop(i)) {
      consume(i);
      i = 0;
    }
    if (byte(i) < 0) {
      no_line_end_from_ = start;
      give_from(start, "-", start + 1, token_kind::Other);
      return false;
    }
  }
  if (input_.match_data()[i] == '\r' && byte(i + 1) == '\n') ++i;
  consume(i + 1);
  new_line(*this);
  return true;
}

token_kind token(lex_buffer& buffer) {
  for (;;) {
    // Blanks and LF, the most frequent bytes, in a tight loop over what is read.
    // Locals only: a store through the buffer could alias the char data and
    // force every byte to be loaded again.
    const char* data = buffer.input_.data();
    const std::size_t run_start = buffer.input_.match();
    std::size_t at = run_start;
    std::size_t last_line_start = 0;  // just after the last LF met, 0 when none
    std::int64_t lines = 0;
    // The NUL after the bytes read ends the loop at the latest at read_end().
    byte_class first;
    for (;;) {
      // Spaces are most of the blanks: spare them the table.
      if (data[at] == ' ') {
        ++at;
        continue;
      }
      first = classes[static_cast<unsigned char>(data[at])];
      if (first == byte_class::blank) {
        ++at;
      } else if (first == byte_class::lf) {
        ++lines;
        last_line_start = at + 1;
        // Indentation: a run of spaces at the start of a line.
        at = skip_spaces(data, at + 1);
      } else {
        break;
      }
    }
    if (lines != 0) {
      buffer.current_.line += lines;
      buffer.current_.line_start =
          buffer.current_.offset + static_cast<std::int64_t>(last_line_start - run_start);
    }
    buffer.consume(at - run_start);
    // At the NUL after the bytes read, more must be read (or the input is over).
    if (at == buffer.input_.read_end()) {
      int c = buffer.byte(0);
      if (c < 0) return buffer.give(0, token_kind::Eof);
      first = classes[c];
    }
    // Words are the most frequent tokens: test for them before the switch.
    if (first == byte_class::letter) {
      // Most words end on a byte read that is neither '.' nor '_': run over
      // them here, and leave the other cases to identifier_length.
      const char* from = buffer.input_.match_data();
      const char* p = from + 1;
      // The NUL after the bytes read stops the run at the latest there.
      while (extended_digits[static_cast<unsigned char>(*p)]) ++p;
      std::size_t n = static_cast<std::size_t>(p - from);
      if (*p == '.' || *p == '_' || buffer.input_.match() + n == buffer.input_.read_end())
        n = buffer.identifier_length();
      token_kind kind = buffer.give(n, token_kind::Ident);
      if (const token_kind* found = shapes.find(buffer.lexeme_)) kind = *found;
      return kind;
    }
    switch (first) {
      case byte_class::blank:
        // The first byte of a block: the loop above takes the rest of the run.
        buffer.consume(1);
        continue;
      case byte_class::lf:
        buffer.consume(1);
        new_line(buffer);
        continue;
      case byte_class::cr:
        buffer.consume(buffer.byte(1) == '\n' ? 2 : 1);
        new_line(buffer);
        continue;
      case byte_class::colon:
        return buffer.give(1, token_kind::Colon);
      case byte_class::lparen:
        return buffer.give(1, token_kind::Lparen);
      case byte_class::comma:
        return buffer.give(1, token_kind::Comma);
      case byte_class::semicolon:
        return buffer.give(1, token_kind::Semicolon);
      case byte_class::letter:  // taken above
      case byte_class::other:
        return buffer.give(1, token_kind::Other);
      case byte_class::digit: {
        // Most numbers are plain digits ending on a byte read that cannot go
        // on with a number: run over them here, and leave the rest to number_length.
        const char* from = buffer.input_.match_data();
        const char* p = from + 1;
        // The NUL after the bytes read stops the run at the latest there.
        while (classes[static_cast<unsigned char>(*p)] == byte_class::digit) ++p;
        std::size_t n = static_cast<std::size_t>(p - from);
        bool may_go_on = *p == '_' || *p == '.' || *p == '#' || *p == 'E' || *p == 'e';
        if (may_go_on || buffer.input_.match() + n == buffer.input_.read_end()) n = buffer.number_length();
        return buffer.give(n, token_kind::Number);
      }
      case byte_class::apostrophe:
        // Any byte at all may stand between the two apostrophes.
        if (buffer.byte(1) >= 0 && buffer.byte(2) == '\'') return buffer.give(3, token_kind::Char_lit);
        return buffer.give(1, token_kind::Other);
      case byte_class::minus:
        // Past a comment that found no line end, no comment can be closed.
        if (buffer.current_.offset < buffer.no_line_end_from_ && buffer.byte(1) == '-') {
          if (buffer.skip_comment()) continue;
          return token_kind::Other;
        }
        return buffer.give(1, token_kind::Other);
      case byte_class::quote:
        return buffer.string_token();
    }
  }
}

}  // namespace ovramake

/*
 * Drives token() over small Ada sources whose tokens are known, each with its kind, lexeme and
 * line:column start, then checks that the same tokens come out at any block size and from every
 * kind of input: a text reader, a regular file, a file read from an offset, and a pipe. Long-line
 * tests scan through summary_of, which hashes every token and gives up at a deadline, to check
 * that the scan stays linear in time and that held_bytes stays bounded. A seekable reader whose
 * text changes between reads checks that the scan keeps one version of its source. Smaller tests
 * cover Eof repetition, positions carrying a file name, the keyword table and read errors, and the
 * last test checks each runtime source file byte by byte through check_against_source.
 */
#include "driver/lexeur_ada.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/file_descriptor.h"
#include "common/write_all.h"
#include "testsupport/process.h"

namespace ovramake {
namespace {

// One token as the tests compare it. The lexeme is copied out because lexeme() is only valid until
// the next token, and the defaulted == lets EXPECT_EQ compare whole vectors of tokens.
struct tok {
  token_kind kind;
  std::string lexeme;
  std::int64_t line;
  std::int64_t column;
  bool operator==(const tok&) const = default;
};

// gtest prints tok values through this operator in failure messages: the kind's name, the quoted
// lexeme, then line:column.
std::ostream& operator<<(std::ostream& out, const tok& t) {
  return out << kind_name(t.kind) << " " << ovra::quoted_literal(t.lexeme) << " " << t.line << ":"
             << t.column;
}

// Every token up to and including the first Eof.
std::vector<tok> tokens_of(lex_buffer& buffer) {
  std::vector<tok> out;
  for (;;) {
    // The start position is read right after the call, because token() overwrites it on every
    // call. The Eof token is pushed too, so a caller can see where the input ended.
    token_kind kind = token(buffer);
    const source_position& at = buffer.start_position();
    out.push_back({kind, std::string(buffer.lexeme()), at.line, at.column()});
    if (kind == token_kind::Eof) return out;
  }
}

// A one-argument byte_reader cannot go back, so every fall-back here is served from bytes the
// buffer holds. The default block size reads each short case in a single block.
std::vector<tok> tokens_of(std::string_view text, std::size_t block_size = lex_buffer::default_block_size) {
  lex_buffer buffer(text_reader(text), block_size);
  return tokens_of(buffer);
}

using K = token_kind;

// One table row: name labels failures, and columns count bytes, so a tab or each byte of a UTF-8
// letter takes one column.
struct lex_case {
  std::string name;
  std::string source;
  std::vector<tok> expected;  // without the final Eof
};

// A function-local static, so the three table-driven tests share one copy, built on first use.
// Worked example: in "procedure Mission1 is", Mission1 starts at column 11 because "procedure "
// takes 10 bytes.
const std::vector<lex_case>& lex_cases() {
  // Worked examples: "1_000.5E-3" is 10 bytes, so its comma is at column 11 and "16#FF#E2" starts
  // at 13, after ", ". In three double quotes, the first two form the empty literal, and the third
  // is an Other because no closing quote follows it on its line.
  static const std::vector<lex_case> cases = {
      {"procedure heading",
       "procedure Mission1 is",
       {{K::Keyword, "procedure", 1, 1}, {K::Ident, "Mission1", 1, 11}, {K::Keyword, "is", 1, 20}}},
      {"keywords in any case",
       "PROCEDURE, Procedure",
       {{K::Keyword, "PROCEDURE", 1, 1}, {K::Comma, ",", 1, 10}, {K::Keyword, "Procedure", 1, 12}}},
      {"Ada 2005 words are identifiers",
       "interface overriding synchronized mod",
       {{K::Ident, "interface", 1, 1},
        {K::Ident, "overriding", 1, 11},
        {K::Ident, "synchronized", 1, 22},
        {K::Keyword, "mod", 1, 35}}},
      {"tab counts one column", "\tX", {{K::Ident, "X", 1, 2}}},
      {"dotted name is one identifier", "Ada.Text_IO", {{K::Ident, "Ada.Text_IO", 1, 1}}},
      {"dotted name ending in a keyword", "Pkg.End", {{K::Ident, "Pkg.End", 1, 1}}},
      {"dot then digit stays in the identifier", "X.1", {{K::Ident, "X.1", 1, 1}}},
      {"double underscore",
       "A__B",
       {{K::Ident, "A", 1, 1}, {K::Other, "_", 1, 2}, {K::Other, "_", 1, 3}, {K::Ident, "B", 1, 4}}},
      {"dot then underscore",
       "A._B",
       {{K::Ident, "A", 1, 1}, {K::Other, ".", 1, 2}, {K::Other, "_", 1, 3}, {K::Ident, "B", 1, 4}}},
      {"trailing dot at the end", "A.", {{K::Ident, "A", 1, 1}, {K::Other, ".", 1, 2}}},
      {"trailing underscore at the end", "A_", {{K::Ident, "A", 1, 1}, {K::Other, "_", 1, 2}}},
      {"assignment",
       "X := 5;",
       {{K::Ident, "X", 1, 1},
        {K::Colon, ":", 1, 3},
        {K::Other, "=", 1, 4},
        {K::Number, "5", 1, 6},
        {K::Semicolon, ";", 1, 7}}},
      {"compound delimiters are cut",
       "=>**/=<>)",
       {{K::Other, "=", 1, 1},
        {K::Other, ">", 1, 2},
        {K::Other, "*", 1, 3},
        {K::Other, "*", 1, 4},
        {K::Other, "/", 1, 5},
        {K::Other, "=", 1, 6},
        {K::Other, "<", 1, 7},
        {K::Other, ">", 1, 8},
        {K::Other, ")", 1, 9}}},
      {"range",
       "1..10",
       {{K::Number, "1", 1, 1}, {K::Other, ".", 1, 2}, {K::Other, ".", 1, 3}, {K::Number, "10", 1, 4}}},
      {"numbers",
       "1_000.5E-3, 16#FF#E2, 2#1010.11#, 16#zz# 1.5e+10 7E1_0",
       {{K::Number, "1_000.5E-3", 1, 1},
        {K::Comma, ",", 1, 11},
        {K::Number, "16#FF#E2", 1, 13},
        {K::Comma, ",", 1, 21},
        {K::Number, "2#1010.11#", 1, 23},
        {K::Comma, ",", 1, 33},
        {K::Number, "16#zz#", 1, 35},
        {K::Number, "1.5e+10", 1, 42},
        {K::Number, "7E1_0", 1, 50}}},
      {"double underscore in a number",
       "1__2",
       {{K::Number, "1", 1, 1}, {K::Other, "_", 1, 2}, {K::Other, "_", 1, 3}, {K::Number, "2", 1, 4}}},
      {"exponent letter without digits", "2Exx", {{K::Number, "2", 1, 1}, {K::Ident, "Exx", 1, 2}}},
      {"exponent sign without digits",
       "2E+x",
       {{K::Number, "2", 1, 1}, {K::Ident, "E", 1, 2}, {K::Other, "+", 1, 3}, {K::Ident, "x", 1, 4}}},
      {"dot without digits after a numeral",
       "1.E5",
       {{K::Number, "1", 1, 1}, {K::Other, ".", 1, 2}, {K::Ident, "E5", 1, 3}}},
      {"based literal without its closing sharp",
       "16#FF",
       {{K::Number, "16", 1, 1}, {K::Other, "#", 1, 3}, {K::Ident, "FF", 1, 4}}},
      {"based literal with a bare dot",
       "16#F.#",
       {{K::Number, "16", 1, 1},
        {K::Other, "#", 1, 3},
        {K::Ident, "F", 1, 4},
        {K::Other, ".", 1, 5},
        {K::Other, "#", 1, 6}}},
      {"based literal with a bad exponent",
       "16#FF#Ex",
       {{K::Number, "16#FF#", 1, 1}, {K::Ident, "Ex", 1, 7}}},
      {"three apostrophes", "'''", {{K::Char_lit, "'''", 1, 1}}},
      {"attribute",
       "Character'Val(3)",
       {{K::Ident, "Character", 1, 1},
        {K::Other, "'", 1, 10},
        {K::Ident, "Val", 1, 11},
        {K::Lparen, "(", 1, 14},
        {K::Number, "3", 1, 15},
        {K::Other, ")", 1, 16}}},
      {"qualified character",
       "T'('a')",
       {{K::Ident, "T", 1, 1},
        {K::Char_lit, "'('", 1, 2},
        {K::Ident, "a", 1, 5},
        {K::Other, "'", 1, 6},
        {K::Other, ")", 1, 7}}},
      {"apostrophe at the end", "x'", {{K::Ident, "x", 1, 1}, {K::Other, "'", 1, 2}}},
      {"empty string", "\"\"", {{K::String_lit, "\"\"", 1, 1}}},
      {"doubled quote inside a string", "\"a\"\"b\"", {{K::String_lit, "\"a\"\"b\"", 1, 1}}},
      {"three double quotes", "\"\"\"", {{K::String_lit, "\"\"", 1, 1}, {K::Other, "\"", 1, 3}}},
      {"unclosed string",
       "\"abc\nx",
       {{K::Other, "\"", 1, 1}, {K::Ident, "abc", 1, 2}, {K::Ident, "x", 2, 1}}},
      {"unclosed string after a complete one",
       "\"a\"\"b\nc",
       {{K::String_lit, "\"a\"", 1, 1},
        {K::Other, "\"", 1, 4},
        {K::Ident, "b", 1, 5},
        {K::Ident, "c", 2, 1}}},
      {"carriage return inside a string",
       "\"a\rb\" x",
       {{K::String_lit, "\"a\rb\"", 1, 1}, {K::Ident, "x", 1, 7}}},
      {"CR LF is one line", "a\r\nb", {{K::Ident, "a", 1, 1}, {K::Ident, "b", 2, 1}}},
      {"LF CR is two lines", "a\n\rb", {{K::Ident, "a", 1, 1}, {K::Ident, "b", 3, 1}}},
      {"CR CR is two lines", "a\r\rb", {{K::Ident, "a", 1, 1}, {K::Ident, "b", 3, 1}}},
      {"form feed skipped, vertical tab kept",
       "\fx\vy",
       {{K::Ident, "x", 1, 2}, {K::Other, "\v", 1, 3}, {K::Ident, "y", 1, 4}}},
      {"UTF-8 bytes",
       "caf\xc3\xa9s",
       {{K::Ident, "caf", 1, 1}, {K::Other, "\xc3", 1, 4}, {K::Other, "\xa9", 1, 5}, {K::Ident, "s", 1, 6}}},
      {"comment then a line", "-- un commentaire\nx", {{K::Ident, "x", 2, 1}}},
      {"comment closed by CR LF", "x -- y\r\n  z", {{K::Ident, "x", 1, 1}, {K::Ident, "z", 2, 3}}},
      {"comment on the last line",
       "-- end",
       {{K::Other, "-", 1, 1}, {K::Other, "-", 1, 2}, {K::Keyword, "end", 1, 4}}},
      {"minus alone", "a-b", {{K::Ident, "a", 1, 1}, {K::Other, "-", 1, 2}, {K::Ident, "b", 1, 3}}},
      {"dashes on the last line",
       "x\n----",
       {{K::Ident, "x", 1, 1},
        {K::Other, "-", 2, 1},
        {K::Other, "-", 2, 2},
        {K::Other, "-", 2, 3},
        {K::Other, "-", 2, 4}}},
      {"comment on the last line read again as source",
       "a -- b \"c\" -- d",
       {{K::Ident, "a", 1, 1},
        {K::Other, "-", 1, 3},
        {K::Other, "-", 1, 4},
        {K::Ident, "b", 1, 6},
        {K::String_lit, "\"c\"", 1, 8},
        {K::Other, "-", 1, 12},
        {K::Other, "-", 1, 13},
        {K::Ident, "d", 1, 15}}},
      {"comment closed by a lone CR, then dashes",
       "-- x\r--",
       {{K::Other, "-", 2, 1}, {K::Other, "-", 2, 2}}},
      {"comment before a last line of dashes",
       "-- x\n-- y",
       {{K::Other, "-", 2, 1}, {K::Other, "-", 2, 2}, {K::Ident, "y", 2, 4}}},
      {"unclosed string holding a comment",
       "\"a\"\"b -- c\nd",
       {{K::String_lit, "\"a\"", 1, 1},
        {K::Other, "\"", 1, 4},
        {K::Ident, "b", 1, 5},
        {K::Ident, "d", 2, 1}}},
      {"string holding dashes", "\"--\" x", {{K::String_lit, "\"--\"", 1, 1}, {K::Ident, "x", 1, 6}}},
      {"unclosed string at the end of the input",
       "x \"ab--",
       {{K::Ident, "x", 1, 1},
        {K::Other, "\"", 1, 3},
        {K::Ident, "ab", 1, 4},
        {K::Other, "-", 1, 6},
        {K::Other, "-", 1, 7}}},
      {"unclosed string holding a CR",
       "\"a\rb\n\"\"",
       {{K::Other, "\"", 1, 1}, {K::Ident, "a", 1, 2}, {K::Ident, "b", 2, 1}, {K::String_lit, "\"\"", 3, 1}}},
      {"blank runs around line ends", "  \t \f\n \t x \t\n\f", {{K::Ident, "x", 2, 4}}},
      {"line end inside a character literal",
       "'\n'\nx\ny",
       {{K::Char_lit, "'\n'", 1, 1}, {K::Ident, "x", 2, 1}, {K::Ident, "y", 3, 1}}},
      {"columns on later lines",
       "a\n   bb\r\n\tc",
       {{K::Ident, "a", 1, 1}, {K::Ident, "bb", 2, 4}, {K::Ident, "c", 3, 2}}},
      {"indentation runs longer than a word",
       "a\n" + std::string(17, ' ') + "b\n\n" + std::string(8, ' ') + "\t  c\n" + std::string(9, ' '),
       {{K::Ident, "a", 1, 1}, {K::Ident, "b", 2, 18}, {K::Ident, "c", 4, 12}}},
      {"NUL and high bytes",
       std::string("\0\xff", 2),
       {{K::Other, std::string(1, '\0'), 1, 1}, {K::Other, "\xff", 1, 2}}},
  };
  return cases;
}

// back() on an empty vector would be undefined, hence the ASSERT. The Eof is checked and then
// dropped because the expected lists leave it out, and the whole vector is compared so that a
// mismatch prints both sequences.
TEST(Lexeur_ada, TokensKindsLexemesAndPositions) {
  for (const lex_case& c : lex_cases()) {
    std::vector<tok> got = tokens_of(c.source);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, K::Eof) << c.name;
    got.pop_back();
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Blocks of a few bytes put block boundaries inside every token and every
// fall-back: the tokens must not change.
TEST(Lexeur_ada, SameTokensWhateverTheBlockSize) {
  // The single-block scan is the reference. Each smaller block size must give identical kinds,
  // lexemes and positions.
  for (const lex_case& c : lex_cases()) {
    std::vector<tok> reference = tokens_of(c.source);
    // With blocks of 1, every byte is a separate read, so a lookahead such as "2E+x", which backs
    // off to Number "2", crosses four reads.
    for (std::size_t block : {1, 2, 3, 5}) {
      EXPECT_EQ(tokens_of(c.source, block), reference) << c.name << ", blocks of " << block;
    }
  }
}

// The inputs a lex_buffer reads: a seekable one goes back to the file after a
// fall-back, the others hold the bytes that a fall-back may need.
enum class input { text, file, file_from_offset, pipe };

// Names the input in failure messages. The return after the switch covers a value outside the four
// enumerators, which the switch does not handle.
const char* input_name(input kind) {
  switch (kind) {
    case input::text:
      return "text reader";
    case input::file:
      return "regular file";
    case input::file_from_offset:
      return "regular file read from an offset";
    case input::pipe:
      return "pipe";
  }
  return "";
}

// An unnamed regular file holding text, its offset at skip.
ovra::File_descriptor file_holding(std::string_view text, off_t skip = 0) {
  // memfd_create gives an anonymous file that seeks like a regular file, so lex_buffer(fd) takes
  // its re-reading path. EXPECT is used rather than ASSERT because gtest's ASSERT only works in
  // functions returning void.
  ovra::File_descriptor file(::memfd_create("lexeur_ada_test", MFD_CLOEXEC));
  EXPECT_TRUE(file.valid()) << std::strerror(errno);
  ovra::write_all(file.get(), text);
  // write_all leaves the file offset at the end of the text. Seeking to skip makes the scan begin
  // there, at 0 by default.
  EXPECT_EQ(::lseek(file.get(), skip, SEEK_SET), skip);
  return file;
}

// Calls use on a lex_buffer over text read through kind, in blocks of block_size.
template <class Use>
void with_input(input kind, std::string_view text, std::size_t block_size, Use use) {
  // Each branch declares its descriptor before the buffer, so the descriptor is destroyed after
  // the lex_buffer that reads it.
  switch (kind) {
    case input::text: {
      lex_buffer buffer(text_reader(text), block_size);
      use(buffer);
      return;
    }
    case input::file: {
      ovra::File_descriptor file = file_holding(text);
      lex_buffer buffer(file.get(), block_size);
      use(buffer);
      return;
    }
    case input::file_from_offset: {
      // Offsets count from where the scan starts, also when the file is read again.
      const std::string before = "--\n\"x\n";
      ovra::File_descriptor file =
          file_holding(before + std::string(text), static_cast<off_t>(before.size()));
      lex_buffer buffer(file.get(), block_size);
      use(buffer);
      return;
    }
    case input::pipe: {
      int ends[2];
      // A pipe cannot seek, so the lex_buffer over it must hold the bytes a fall-back needs, just
      // as with the text reader.
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      ovra::File_descriptor read_end(ends[0]), write_end(ends[1]);
      // The cases are smaller than a pipe's buffer: no writer thread is needed.
      ASSERT_LT(text.size(), 4096u);
      ovra::write_all(write_end.get(), text);
      // Closing the write end before scanning lets the reader see end of input after the text. If
      // it stayed open, the read past the text would block forever.
      write_end.close();
      lex_buffer buffer(read_end.get(), block_size);
      use(buffer);
      return;
    }
  }
}

// Every fall-back, whether it goes back in the bytes held or to the file.
TEST(Lexeur_ada, SameTokensThroughEveryKindOfInput) {
  for (const lex_case& c : lex_cases()) {
    // The text reader's tokens in one block, which the tests above check.
    std::vector<tok> expected = tokens_of(c.source);
    // Four inputs times five block sizes gives twenty scans per case, each compared with the
    // one-block text-reader tokens.
    for (input kind : {input::text, input::file, input::file_from_offset, input::pipe}) {
      for (std::size_t block :
           {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, lex_buffer::default_block_size}) {
        // The buffer is passed by reference because lex_buffer cannot be copied.
        with_input(kind, c.source, block, [&](lex_buffer& buffer) {
          EXPECT_EQ(tokens_of(buffer), expected)
              << c.name << ", " << input_name(kind) << ", blocks of " << block;
        });
      }
    }
  }
}

// What a long scan gives, in short: the number of tokens, a hash of all of them
// (kind, lexeme, line, line start, offset), and the last one before Eof.
struct scan_summary {
  // Counts the tokens before Eof, and only those.
  std::int64_t tokens = 0;
  // A fixed nonzero seed, so two summaries hash equal only when their whole token streams match.
  std::uint64_t hash = 0xcbf29ce484222325u;
  tok last{K::Eof, "", 0, 0};
  // The Eof start position. Its offset equals the source size when every byte was consumed.
  source_position eof;
  bool operator==(const scan_summary&) const = default;
};

std::ostream& operator<<(std::ostream& out, const scan_summary& s) {
  return out << s.tokens << " tokens, hash " << s.hash << ", last " << s.last << ", Eof at " << s.eof.line
             << ":" << s.eof.column();
}

// Scans to Eof within a time that only a scan quadratic in the line's length
// exceeds, and gives its summary.
scan_summary summary_of(lex_buffer& buffer) {
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline = clock::now() + std::chrono::seconds(20);
  scan_summary s;
  // Folds each byte in by xor and then multiply, so the order of bytes matters and two swapped
  // tokens change the hash.
  auto mix = [&s](std::string_view bytes) {
    for (unsigned char c : bytes) s.hash = (s.hash ^ c) * 0x100000001b3u;
  };
  for (;;) {
    token_kind kind = token(buffer);
    const source_position& at = buffer.start_position();
    if (kind == K::Eof) {
      s.eof = at;
      return s;
    }
    ++s.tokens;
    // Kind and positions are hashed as raw bytes in host byte order, which is enough because both
    // summaries compared come from the same process. line_start and offset are hashed rather than
    // the column, so both are covered.
    std::int64_t numbers[] = {static_cast<std::int64_t>(kind), at.line, at.line_start, at.offset};
    mix(std::string_view(reinterpret_cast<const char*>(numbers), sizeof numbers));
    mix(buffer.lexeme());
    s.last = {kind, std::string(buffer.lexeme()), at.line, at.column()};
    // The clock is read only once every 4096 tokens, which keeps its cost out of the timing. A
    // late scan records a failure and returns a partial summary, so the test fails instead of
    // hanging.
    if (s.tokens % 4096 == 0 && clock::now() > deadline) {
      ADD_FAILURE() << "still scanning at token " << s.tokens << ", offset " << at.offset;
      return s;
    }
  }
}

// Words of four bytes, "mot ", up to at least bytes.
std::string words(std::size_t bytes) {
  // Worked example: words(10) gives "mot mot mot ", 12 bytes, because the loop only stops once the
  // size reaches at least bytes.
  std::string text;
  while (text.size() < bytes) text += "mot ";
  return text;
}

// Lines far longer than a block and than the longest string lexeme kept. The
// scan of each must give the same tokens through every input and block size,
// in linear time, and on a regular file hold no more than a few blocks (and the
// string lexeme kept), whatever the line's length.
TEST(Lexeur_ada, LongLinesOfEveryShape) {
  // 3 * 1024 * 1024 = 3145728 bytes, a multiple of 4, so words(size) is exactly size bytes long.
  const std::size_t size = 3 * lex_buffer::string_lexeme_limit;
  const std::size_t limit = lex_buffer::string_lexeme_limit;
  const std::string long_string = "\"" + std::string(size, 'c') + "\"";
  // limit - 2 letters plus two quotes come to exactly limit bytes, so this lexeme is the longest
  // one kept whole. long_string, at size + 2 bytes, is cut.
  const std::string limit_string = "\"" + std::string(limit - 2, 'c') + "\"";
  // A literal of doubled quotes only: its scan stops at every quote.
  const std::string quotes_string = "\"" + std::string(size, '"') + "\"";
  const std::int64_t quotes_length = static_cast<std::int64_t>(quotes_string.size());
  struct shape {
    std::string name;
    std::string source;
    std::int64_t tokens;
    tok last;
    bool holds_a_string;
  };
  // Worked counts: the comment line gives with, A, ;, x, that is 4 tokens. An unclosed comment of
  // words is read again as source: x, two dashes, then size / 4 words, and its last "mot" starts
  // at offset 3 + size - 4 of its line, which is column size. In the blank line shape, y follows a
  // tab and size tabs, at column size + 2.
  const std::vector<shape> shapes = {
      {"comment line", "with A;\n-- " + words(size) + "\n x", 4, {K::Ident, "x", 3, 2}, false},
      {"comment of words without line end",
       "x\n-- " + words(size),
       3 + static_cast<std::int64_t>(size / 4),
       {K::Ident, "mot", 2, static_cast<std::int64_t>(size)},
       false},
      {"dashes without line end",
       "x\n" + std::string(size, '-'),
       1 + static_cast<std::int64_t>(size),
       {K::Other, "-", 2, static_cast<std::int64_t>(size)},
       false},
      {"blank line",
       "x\n" + std::string(size, ' ') + "\t\n\t" + std::string(size, '\t') + "y",
       2,
       {K::Ident, "y", 3, static_cast<std::int64_t>(size) + 2},
       false},
      {"string line cut to its first bytes", "X := " + long_string + ";\n x", 6, {K::Ident, "x", 2, 2}, true},
      {"string line as long as the longest lexeme",
       "X := " + limit_string + ";",
       5,
       {K::Semicolon, ";", 1, 6 + static_cast<std::int64_t>(limit)},
       true},
      {"doubled quotes opening at an odd offset",
       "X := " + quotes_string + ";",
       5,
       {K::Semicolon, ";", 1, 6 + quotes_length},
       true},
      // Opening at an even offset, the literal's pairs of quotes straddle every block edge.
      {"doubled quotes opening at an even offset",
       "X :=  " + quotes_string + ";",
       5,
       {K::Semicolon, ";", 1, 7 + quotes_length},
       true},
      {"unclosed string of words",
       "\"a\"\"" + words(size),
       2 + static_cast<std::int64_t>(size / 4),
       {K::Ident, "mot", 1, static_cast<std::int64_t>(size) + 1},
       true},
  };
  for (const shape& sh : shapes) {
    scan_summary reference;
    // The text reader at the default block size gives the reference. The regular-file runs must
    // match it exactly and must also keep held_bytes bounded.
    with_input(input::text, sh.source, lex_buffer::default_block_size,
               [&](lex_buffer& buffer) { reference = summary_of(buffer); });
    EXPECT_EQ(reference.tokens, sh.tokens) << sh.name;
    EXPECT_EQ(reference.last, sh.last) << sh.name;
    // The Eof offset equal to the source size shows that no byte was left unread.
    EXPECT_EQ(reference.eof.offset, static_cast<std::int64_t>(sh.source.size())) << sh.name;
    for (std::size_t block : {std::size_t{4096}, lex_buffer::default_block_size}) {
      with_input(input::file, sh.source, block, [&](lex_buffer& buffer) {
        EXPECT_EQ(summary_of(buffer), reference) << sh.name << ", blocks of " << block;
        // The bound allows four default blocks, plus one string lexeme of limit bytes for the
        // shapes that hold a string.
        std::size_t most = 4 * lex_buffer::default_block_size + (sh.holds_a_string ? limit : 0);
        EXPECT_LE(buffer.held_bytes(), most) << sh.name << ", blocks of " << block;
      });
    }
  }
}

// A source written to while it is read, which seeks like a regular file: each
// time the reader meets the end of the text, the next version, when there is
// one, takes its place.
struct changing_source {
  // The versions in the order the reader moves through them, the index of the one being read, and
  // the next read offset, which read and seek share.
  std::vector<std::string> versions;
  std::size_t version = 0;
  std::size_t at = 0;
};

// The scan reads one version of its source: neither what is written past the
// end it met first nor, once a read found the source shorter, what is written
// past that, even where a fall-back reads the bytes behind it again.
TEST(Lexeur_ada, SourceWrittenDuringTheScanIsScannedAsItWasAtItsEnd) {
  // Three blocks long, so the comment and the string each run across several reads before the scan
  // meets their end.
  const std::size_t size = 3 * lex_buffer::default_block_size;
  const std::string comment = "x\n-- " + words(size);
  const std::string string = "x := \"" + words(size);
  const std::string appended = "\nprocedure Autre is\nbegin\n   null;\nend Autre;\n";
  // A comment holding a string, neither closed: a second fall-back after the first.
  const std::string both = comment + "\"" + words(size);
  // The second version is size / 3 bytes shorter than the first. Once a read has found the source
  // that short, the scan must keep that end even after the third version appears.
  const std::string shrunk = both.substr(0, both.size() - size / 3);
  struct change {
    std::string name;
    std::vector<std::string> versions;
    // The version whose scan through an unchanging text reader gives the expected summary.
    const std::string& scanned;
  };
  const change changes[] = {
      {"comment without line end, appended to", {comment, comment + appended}, comment},
      {"string without closing quote, appended to", {string, string + appended}, string},
      {"cut short, then appended to past its first end", {both, shrunk, both + appended}, shrunk},
  };
  for (const change& c : changes) {
    // A text reader over scanned never changes, so its summary is what the changing source must
    // reproduce.
    lex_buffer alone(text_reader(c.scanned));
    const scan_summary expected = summary_of(alone);
    for (std::size_t block : {std::size_t{7}, std::size_t{4096}, lex_buffer::default_block_size}) {
      // A fresh source for each block size, because reading advances it. The shared_ptr lets the
      // read and seek lambdas, each copied into the buffer, work on one state.
      auto source = std::make_shared<changing_source>(changing_source{c.versions});
      auto read = [source](char* into, std::size_t size_asked) -> std::size_t {
        const std::string& text = source->versions[source->version];
        // When a shrunk version leaves at past its end, n is 0 rather than the result of an
        // unsigned subtraction that wraps around.
        std::size_t n = source->at < text.size() ? std::min(size_asked, text.size() - source->at) : 0;
        if (n == 0) {
          // Reaching the end of a version returns 0 for that read and only then switches versions,
          // so later reads, after a seek, see the new text.
          if (source->version + 1 < source->versions.size()) ++source->version;
          return 0;
        }
        std::memcpy(into, text.data() + source->at, n);
        source->at += n;
        return n;
      };
      // Only moves the offset and never resets the version, so re-reads after a fall-back see the
      // latest text.
      auto seek = [source](std::int64_t offset) { source->at = static_cast<std::size_t>(offset); };
      lex_buffer buffer(read, seek, block);
      EXPECT_EQ(summary_of(buffer), expected) << c.name << ", blocks of " << block;
      // Every change was made while the scan ran.
      EXPECT_EQ(source->version + 1, c.versions.size()) << c.name << ", blocks of " << block;
    }
  }
}

// A string literal's lexeme is its text up to the limit, then only its first bytes.
TEST(Lexeur_ada, LongStringLexemesAreCut) {
  const std::size_t limit = lex_buffer::string_lexeme_limit;
  // limit - 1 and limit are kept whole. limit + 1 and 2 * limit + 3 must come out as their first
  // limit bytes.
  for (std::size_t length : {limit - 1, limit, limit + 1, 2 * limit + 3}) {
    std::string literal(length, 's');
    literal.front() = literal.back() = '"';
    for (input kind : {input::text, input::file}) {
      with_input(kind, "x " + literal + " y", lex_buffer::default_block_size, [&](lex_buffer& buffer) {
        // Consumes the leading x so that the next call gives the literal.
        token(buffer);
        ASSERT_EQ(token(buffer), K::String_lit);
        EXPECT_EQ(buffer.lexeme(), std::string_view(literal).substr(0, limit))
            << length << ", " << input_name(kind);
        EXPECT_EQ(token(buffer), K::Ident);
        // "x " takes 2 bytes, then the literal takes length bytes, then a space, so y starts at
        // offset 3 + length even when the lexeme was cut.
        EXPECT_EQ(buffer.start_position().offset, static_cast<std::int64_t>(3 + length));
      });
    }
  }
}

// Blanks are never held, even where the input cannot seek.
TEST(Lexeur_ada, BlankLinesAreNotHeldFromAnyInput) {
  // Four times the string limit in spaces. The text reader cannot seek, so any held blanks would
  // show up in held_bytes.
  const std::string text = "x\n" + std::string(4 * lex_buffer::string_lexeme_limit, ' ') + "\t y";
  lex_buffer buffer(text_reader(text));
  std::vector<tok> got = tokens_of(buffer);
  std::vector<tok> expected = {{K::Ident, "x", 1, 1},
                               {K::Ident, "y", 2, static_cast<std::int64_t>(text.size()) - 2},
                               {K::Eof, "", 2, static_cast<std::int64_t>(text.size()) - 1}};
  EXPECT_EQ(got, expected);
  EXPECT_LE(buffer.held_bytes(), 4 * lex_buffer::default_block_size);
}

TEST(Lexeur_ada, EmptyInputGivesEofAgainAndAgain) {
  // An empty source gives Eof at once, with an empty lexeme and the default position, and gives it
  // again on later calls.
  lex_buffer buffer(text_reader(""));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(token(buffer), K::Eof);
    EXPECT_EQ(buffer.lexeme(), "");
    EXPECT_EQ(buffer.start_position(), (source_position{"", 1, 0, 0}));
  }
}

TEST(Lexeur_ada, EofPositionIsAfterTheLastLineEnd) {
  lex_buffer buffer(text_reader("x\n  -- note\r"));
  EXPECT_EQ(token(buffer), K::Ident);
  EXPECT_EQ(token(buffer), K::Eof);
  EXPECT_EQ(buffer.start_position(), (source_position{"", 3, 12, 12}));
}

TEST(Lexeur_ada, PositionsCarryTheFileNameAndOffsets) {
  lex_buffer buffer(text_reader("with A;\n  B"));
  // Set before the first token, as set_file_name requires, so every position after it carries the
  // name.
  buffer.set_file_name("mission1.adb");
  EXPECT_EQ(buffer.current_position(), (source_position{"mission1.adb", 1, 0, 0}));
  std::vector<source_position> starts;
  while (token(buffer) != K::Eof) starts.push_back(buffer.start_position());
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[0], (source_position{"mission1.adb", 1, 0, 0}));
  EXPECT_EQ(starts[2], (source_position{"mission1.adb", 1, 0, 6}));
  EXPECT_EQ(starts[3], (source_position{"mission1.adb", 2, 8, 10}));
}

TEST(Lexeur_ada, KeywordTableHoldsTheAda95ReservedWords) {
  EXPECT_EQ(keyword_table.size(), 69u);
  // Each word by name: a misspelt entry would keep the count at 69.
  std::istringstream ada95(
      "ABORT ABS ABSTRACT ACCEPT ACCESS ALIASED ALL AND ARRAY AT BEGIN BODY CASE CONSTANT DECLARE DELAY "
      "DELTA DIGITS DO ELSE ELSIF END ENTRY EXCEPTION EXIT FOR FUNCTION GENERIC GOTO IF IN IS LIMITED LOOP "
      "MOD NEW NOT NULL OF OR OTHERS OUT PACKAGE PRAGMA PRIVATE PROCEDURE PROTECTED RAISE RANGE RECORD REM "
      "RENAMES REQUEUE RETURN REVERSE SELECT SEPARATE SUBTYPE TAGGED TASK TERMINATE THEN TYPE UNTIL USE WHEN "
      "WHILE WITH XOR");
  // find is exact on case: the table holds upper-case words, so "begin" below is not found, even
  // though the tokenizer treats keywords in any case as Keyword.
  for (std::string word; ada95 >> word;) EXPECT_NE(keyword_table.find(word), nullptr) << word;
  for (const char* word : {"INTERFACE", "OVERRIDING", "SYNCHRONIZED", "begin", "Integer"}) {
    EXPECT_EQ(keyword_table.find(word), nullptr) << word;
  }
  // Every entry maps to Keyword, and there are as many entries as size() reports.
  for (const auto& [word, kind] : keyword_table.entries()) EXPECT_EQ(kind, K::Keyword) << word;
  EXPECT_EQ(keyword_table.entries().size(), 69u);
}

class Lexeur_ada_file : public ::testing::Test {
 protected:
  const ovra::testing::Temp_dir dir_{"lexeur"};
};

// Tokens far longer than a block: a string and a comment across several blocks.
TEST_F(Lexeur_ada_file, ReadsAFileDescriptorInBlocks) {
  // 200002 bytes, below string_lexeme_limit, so the lexeme is kept whole. The 150000-byte comment
  // spans several default blocks.
  std::string long_string = "\"" + std::string(200000, 'a') + "\"";
  std::string text = "X := " + long_string + ";\n-- " + std::string(150000, 'c') + "\nend Mission1;";
  std::filesystem::path path = dir_ / "long.adb";
  std::ofstream(path, std::ios::binary) << text;
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  lex_buffer buffer(fd);
  std::vector<tok> got = tokens_of(buffer);
  ::close(fd);
  std::vector<tok> expected = {{K::Ident, "X", 1, 1},
                               {K::Colon, ":", 1, 3},
                               {K::Other, "=", 1, 4},
                               {K::String_lit, long_string, 1, 6},
                               {K::Semicolon, ";", 1, 200008},
                               {K::Keyword, "end", 3, 1},
                               {K::Ident, "Mission1", 3, 5},
                               {K::Semicolon, ";", 3, 13},
                               {K::Eof, "", 3, 14}};
  EXPECT_EQ(got, expected);
}

TEST_F(Lexeur_ada_file, ReadErrorIsASystemError) {
  // Reading a directory descriptor fails with EISDIR, so the first token() must throw rather than
  // give Eof.
  int fd = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  lex_buffer buffer(fd);
  try {
    token(buffer);
    ADD_FAILURE() << "no error";
  } catch (const ovra::Sys_error& error) {
    EXPECT_EQ(error.message(), "Is a directory");
  }
  ::close(fd);
}

// Checks the token stream of a whole file against the file itself: each lexeme
// is the file's bytes at its offset, and the bytes between two tokens are only
// blanks, line ends and comments, whose line ends give the next token's line
// and line start.
void check_against_source(const std::string& name, const std::string& text, const std::vector<tok>& toks,
                          const std::vector<source_position>& starts) {
  // Walks the text alongside the token starts, recounting lines from the bytes, so every gap
  // between tokens is checked independently of the tokenizer.
  std::int64_t line = 1, line_start = 0;
  std::size_t at = 0;
  // CR LF is one line end of 2 bytes, a lone CR or LF one of 1 byte, and any other byte gives 0.
  auto line_end_length = [&](std::size_t i) -> std::size_t {
    if (text[i] == '\n') return 1;
    if (text[i] == '\r') return (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    return 0;
  };
  for (std::size_t k = 0; k < toks.size(); ++k) {
    std::size_t offset = static_cast<std::size_t>(starts[k].offset);
    ASSERT_GE(offset, at) << name << " token " << k;
    while (at < offset) {
      if (std::size_t n = line_end_length(at)) {
        at += n;
        ++line;
        line_start = static_cast<std::int64_t>(at);
      } else if (text[at] == ' ' || text[at] == '\t' || text[at] == '\f') {
        ++at;
      } else {
        // Any other skipped byte must begin a comment, which has to start with "--".
        ASSERT_EQ(text.compare(at, 2, "--"), 0) << name << ": unexpected byte skipped at offset " << at;
        while (at < offset && !line_end_length(at)) ++at;
        // A comment must close with a line end before the next token. On the last line, dashes
        // become tokens instead of being skipped.
        ASSERT_LT(at, offset) << name << ": comment without line end at " << at;
      }
    }
    ASSERT_EQ(starts[k].line, line) << name << " token " << k;
    ASSERT_EQ(starts[k].line_start, line_start) << name << " token " << k;
    // A cut String_lit lexeme is the literal's first bytes, so this prefix compare still matches
    // the file.
    ASSERT_EQ(text.compare(offset, toks[k].lexeme.size(), toks[k].lexeme), 0) << name << " token " << k;
    if (toks[k].kind == K::Eof) {
      ASSERT_EQ(offset, text.size()) << name;
    } else {
      ASSERT_FALSE(toks[k].lexeme.empty()) << name << " token " << k;
    }
    // The next gap starts right after the lexeme's bytes.
    at = offset + toks[k].lexeme.size();
  }
}

// Real Ada that nobody here wrote: the compiler's own runtime sources.
TEST(Lexeur_ada, TokenizesTheGnatRuntimeSources) {
  std::string folder;
  // The folder comes from gcc. No output, a missing folder or a failing command all lead to the
  // skip below instead of a failure.
  if (FILE* pipe = ::popen("gcc -print-file-name=adainclude 2>/dev/null", "r")) {
    char line[4096];
    if (std::fgets(line, sizeof line, pipe)) folder = line;
    ::pclose(pipe);
  }
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
  std::error_code error;
  // The error_code overload keeps is_directory from throwing on a path it cannot inspect.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    GTEST_SKIP() << "no Ada runtime sources here";
  }
  int files = 0;
  std::int64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string ext = entry.path().extension();
    if (ext != ".ads" && ext != ".adb") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    // Blocks of 4 KiB put many block boundaries inside the files' tokens.
    lex_buffer buffer(text_reader(text), 4096);
    std::vector<tok> toks;
    std::vector<source_position> starts;
    for (;;) {
      token_kind kind = token(buffer);
      toks.push_back({kind, std::string(buffer.lexeme()), buffer.start_position().line,
                      buffer.start_position().column()});
      starts.push_back(buffer.start_position());
      if (kind == K::Eof) break;
    }
    check_against_source(entry.path().filename(), text, toks, starts);
    // An ASSERT in check_against_source only returns from that function, so the loop stops here
    // after the first file that failed.
    if (HasFatalFailure()) return;
    ++files;
    total += static_cast<std::int64_t>(toks.size());
  }
  EXPECT_GT(files, 0);
  std::cout << "tokenized " << files << " runtime files, " << total << " tokens\n";
}

}  // namespace
}  // namespace ovramake

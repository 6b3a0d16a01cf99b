// libFuzzer target: arbitrary bytes through the tokenizer alone (checking its
// tokens against the input) and through the whole scan with strict checks off.
// The first byte chooses a small block size, so that block boundaries fall
// inside tokens and fall-backs.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/checker.h"
#include "driver/config.h"
#include "driver/lexeur_ada.h"
#include "driver/parse.h"

namespace {

struct seen {
  ovramake::token_kind kind;
  std::string lexeme;
  ovramake::source_position start;
  bool operator==(const seen&) const = default;
};

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<seen> tokenize(std::string_view text, std::size_t block_size) {
  ovramake::lex_buffer buffer(ovramake::lex_buffer::text_reader(text), block_size);
  std::vector<seen> tokens;
  std::int64_t end_of_last = 0;
  for (;;) {
    ovramake::token_kind kind = ovramake::token(buffer);
    const ovramake::source_position& at = buffer.start_position();
    std::string_view lexeme = buffer.lexeme();
    require(at.offset >= end_of_last && at.line >= 1 && at.line_start <= at.offset);
    require(text.substr(static_cast<std::size_t>(at.offset), lexeme.size()) == lexeme);
    tokens.push_back({kind, std::string(lexeme), at});
    if (kind == ovramake::token_kind::Eof) {
      require(lexeme.empty() && at.offset == static_cast<std::int64_t>(text.size()));
      require(ovramake::token(buffer) == ovramake::token_kind::Eof && buffer.start_position() == at);
      return tokens;
    }
    require(!lexeme.empty());
    end_of_last = at.offset + static_cast<std::int64_t>(lexeme.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t block_size = 1 + data[0] % 16;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  require(tokenize(text, block_size) == tokenize(text, ovramake::lex_buffer::default_block_size));

  ovramake::config::verifs = false;
  ovramake::lex_buffer buffer(ovramake::lex_buffer::text_reader(text), block_size);
  buffer.set_file_name("fuzz.adb");
  ovramake::scan_record last =
      ovramake::last_state(ovramake::initial_record, ovramake::scan_step(buffer), ovramake::initial_state);
  for (const std::string& name : last.withs) require(!ovramake::before_dot(name).empty());
  return 0;
}

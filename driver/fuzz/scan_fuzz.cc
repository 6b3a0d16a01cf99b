// libFuzzer target: arbitrary bytes through the tokenizer alone (checking its
// tokens against the input) and through the whole scan with strict checks off.
// The first byte chooses a small block size, so that block boundaries fall
// inside tokens and fall-backs. The tokens must be the same from a reader that
// cannot seek, which holds what a fall-back needs, and from a regular file, which
// drops it and is read again.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_descriptor.h"
#include "common/write_all.h"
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

std::vector<seen> tokenize(ovramake::lex_buffer& buffer, std::string_view text) {
  std::vector<seen> tokens;
  std::int64_t end_of_last = 0;
  for (;;) {
    ovramake::token_kind kind = ovramake::token(buffer);
    const ovramake::source_position& at = buffer.start_position();
    std::string_view lexeme = buffer.lexeme();
    require(at.offset >= end_of_last && at.line >= 1 && at.line_start <= at.offset);
    require(text.substr(static_cast<std::size_t>(at.offset), lexeme.size()) == lexeme);
    // The next match starts just after this token, on the same line: a token holds no counted line end.
    const ovramake::source_position& after = buffer.current_position();
    require(after.offset == at.offset + static_cast<std::int64_t>(lexeme.size()) && after.line == at.line &&
            after.line_start == at.line_start);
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

std::vector<seen> tokenize(std::string_view text, std::size_t block_size) {
  ovramake::lex_buffer buffer(ovramake::text_reader(text), block_size);
  return tokenize(buffer, text);
}

// Through an unnamed regular file, which the scan may read again after a fall-back.
std::vector<seen> tokenize_file(std::string_view text, std::size_t block_size) {
  ovra::File_descriptor file(::memfd_create("scan_fuzz", MFD_CLOEXEC));
  require(file.valid());
  ovra::write_all(file.get(), text);
  require(::lseek(file.get(), 0, SEEK_SET) == 0);
  ovramake::lex_buffer buffer(file.get(), block_size);
  return tokenize(buffer, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t block_size = 1 + data[0] % 16;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<seen> reference = tokenize(text, ovramake::lex_buffer::default_block_size);
  require(tokenize(text, block_size) == reference);
  require(tokenize_file(text, block_size) == reference);

  ovramake::config::verifs = false;
  ovramake::lex_buffer buffer(ovramake::text_reader(text), block_size);
  buffer.set_file_name("fuzz.adb");
  ovramake::scan_record last =
      ovramake::last_state(ovramake::initial_record, ovramake::scan_step(buffer), ovramake::initial_state);
  for (const std::string& name : last.withs) require(!ovramake::before_dot(name).empty());
  return 0;
}

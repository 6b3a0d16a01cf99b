// Scans one Ada source for the benchmark.
//
// Usage: ovramake_scan_file <file>          find_acteurs with strict checks
//        ovramake_scan_file --check <file>  the checker must reach the end of
//                                           the file with every unit closed
//        ovramake_scan_file --tokens <file> the tokenizer alone

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/checker.h"
#include "driver/config.h"
#include "driver/lexeur_ada.h"
#include "driver/parse.h"

namespace {

// Tokenizes only, to tell the tokenizer's share of the scan's time.
int tokenize(const char* path) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    std::perror(path);
    return 2;
  }
  ovramake::lex_buffer buffer(fd);
  long long tokens = 0;
  while (ovramake::token(buffer) != ovramake::token_kind::Eof) ++tokens;
  ::close(fd);
  std::printf("%lld tokens\n", tokens);
  return 0;
}

int check(const char* path) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    std::perror(path);
    return 2;
  }
  ovramake::lex_buffer buffer(fd);
  buffer.set_file_name(path);
  ovramake::scan_state state = ovramake::initial_state;
  long long tokens = 0;
  try {
    for (ovramake::token_kind kind; (kind = ovramake::token(buffer)) != ovramake::token_kind::Eof; ++tokens) {
      state = ovramake::transition(state, buffer.lexeme(), kind, buffer.start_position());
    }
  } catch (const ovramake::Parse_error&) {
    const ovramake::source_position& at = buffer.start_position();
    std::fprintf(stderr, "%s:%lld:%lld: Parse_error\n", path, static_cast<long long>(at.line),
                 static_cast<long long>(at.column()));
    return 1;
  }
  ::close(fd);
  const ovramake::scan_record& last = ovramake::record_of(state);
  std::printf("%lld tokens, %zu units open, %zu with names\n", tokens, last.depth(), last.withs.size());
  return last.depth() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  ovramake::config::verifs = true;
  if (argc == 3 && std::string(argv[1]) == "--check") return check(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--tokens") return tokenize(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [--check] <file>\n", argv[0]);
    return 2;
  }
  return ovramake::find_acteurs(argv[1]).empty() ? 1 : 0;
}

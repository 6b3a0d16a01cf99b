#pragma once
// ASCII case, for the texts the programs compare without regard to case: only
// the letters A to Z change, every other byte (UTF-8 included) stays.

#include <string>
#include <string_view>

namespace ovra {

/// c lower-cased when it is an ASCII capital letter, else c.
constexpr char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// text with every ASCII capital letter lower-cased.
inline std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = lower_ascii(c);
  return lowered;
}

}  // namespace ovra

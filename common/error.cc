/*
 * Builds the messages and printed forms of the shared error types. Each printed() wraps its values
 * with quoted_literal, and Unix_error also names its code through error_code_name. system_message
 * supplies the English text that Sys_error and Unix_error carry, and the sys_error helpers join
 * that text to an optional name.
 */
#include "common/error.h"

#include <locale.h>
#include <string.h>

#include <cstdio>

#include "common/error_codes.h"

namespace ovra {

// The message joins the name and the reason, while reason_ keeps the system's text alone so that
// callers can use it without the path.
Sys_error::Sys_error(std::string_view name, std::string reason)
    : Error(std::string(name) + ": " + reason), reason_(std::move(reason)) {}

std::string Sys_error::printed() const { return "Sys_error(" + quoted_literal(message_) + ")"; }

std::string Failure::printed() const { return "Failure(" + quoted_literal(message_) + ")"; }

Unix_error::Unix_error(int code, std::string call, std::string argument)
    : Error(system_message(code)), code_(code), call_(std::move(call)), argument_(std::move(argument)) {}

std::string Unix_error::printed() const {
  return "Unix.Unix_error(Unix." + error_code_name(code_) + ", " + quoted_literal(call_) + ", " +
         quoted_literal(argument_) + ")";
}

std::string system_message(int errnum) {
  // The texts must stay English even after a program (GTK+) has set the locale.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  // newlocale gives a null locale_t when it fails, and then the text follows whatever locale is
  // current.
  if (c_locale != locale_t{}) return strerror_l(errnum, c_locale);
  return strerror(errnum);
}

Sys_error sys_error(int errnum) { return Sys_error(system_message(errnum)); }

Sys_error sys_error(std::string_view name, int errnum) { return Sys_error(name, system_message(errnum)); }

std::string quoted_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\b':
        out += "\\b";
        break;
      default:
        // Bytes outside 32..126, UTF-8 bytes included, become three decimal digits: byte 1 gives
        // \001 and byte 127 gives \127.
        if (c >= ' ' && c <= '~') {
          out += static_cast<char>(c);
        } else {
          char code[5];
          // Five bytes hold the backslash, three digits and the terminator, and an unsigned char
          // never needs more than three digits.
          snprintf(code, sizeof code, "\\%03u", static_cast<unsigned>(c));
          out += code;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace ovra

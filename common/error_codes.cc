/*
 * Maps error numbers to their symbolic names through one fixed table of 68 entries. The table is
 * built from the errno macros, so each entry pairs a number with its macro's spelling.
 * error_code_position scans the table from the start, and error_code_name reads the name at that
 * position or falls back to a numbered unknown name.
 */
#include "common/error_codes.h"

#include <cerrno>
#include <iterator>

namespace ovra {
namespace {

struct Known_code {
  int number;
  const char* name;
};

// #name turns the argument into text before it is expanded, so the name keeps the macro's spelling
// while the number is its expanded value.
#define OVRA_CODE(name) \
  { name, #name }
constexpr Known_code known_codes[] = {
    OVRA_CODE(E2BIG),           OVRA_CODE(EACCES),
    OVRA_CODE(EAGAIN),          OVRA_CODE(EBADF),
    OVRA_CODE(EBUSY),           OVRA_CODE(ECHILD),
    OVRA_CODE(EDEADLK),         OVRA_CODE(EDOM),
    OVRA_CODE(EEXIST),          OVRA_CODE(EFAULT),
    OVRA_CODE(EFBIG),           OVRA_CODE(EINTR),
    OVRA_CODE(EINVAL),          OVRA_CODE(EIO),
    OVRA_CODE(EISDIR),          OVRA_CODE(EMFILE),
    OVRA_CODE(EMLINK),          OVRA_CODE(ENAMETOOLONG),
    OVRA_CODE(ENFILE),          OVRA_CODE(ENODEV),
    OVRA_CODE(ENOENT),          OVRA_CODE(ENOEXEC),
    OVRA_CODE(ENOLCK),          OVRA_CODE(ENOMEM),
    OVRA_CODE(ENOSPC),          OVRA_CODE(ENOSYS),
    OVRA_CODE(ENOTDIR),         OVRA_CODE(ENOTEMPTY),
    OVRA_CODE(ENOTTY),          OVRA_CODE(ENXIO),
    OVRA_CODE(EPERM),           OVRA_CODE(EPIPE),
    OVRA_CODE(ERANGE),          OVRA_CODE(EROFS),
    OVRA_CODE(ESPIPE),          OVRA_CODE(ESRCH),
    OVRA_CODE(EXDEV),           OVRA_CODE(EWOULDBLOCK),
    OVRA_CODE(EINPROGRESS),     OVRA_CODE(EALREADY),
    OVRA_CODE(ENOTSOCK),        OVRA_CODE(EDESTADDRREQ),
    OVRA_CODE(EMSGSIZE),        OVRA_CODE(EPROTOTYPE),
    OVRA_CODE(ENOPROTOOPT),     OVRA_CODE(EPROTONOSUPPORT),
    OVRA_CODE(ESOCKTNOSUPPORT), OVRA_CODE(EOPNOTSUPP),
    OVRA_CODE(EPFNOSUPPORT),    OVRA_CODE(EAFNOSUPPORT),
    OVRA_CODE(EADDRINUSE),      OVRA_CODE(EADDRNOTAVAIL),
    OVRA_CODE(ENETDOWN),        OVRA_CODE(ENETUNREACH),
    OVRA_CODE(ENETRESET),       OVRA_CODE(ECONNABORTED),
    OVRA_CODE(ECONNRESET),      OVRA_CODE(ENOBUFS),
    OVRA_CODE(EISCONN),         OVRA_CODE(ENOTCONN),
    OVRA_CODE(ESHUTDOWN),       OVRA_CODE(ETOOMANYREFS),
    OVRA_CODE(ETIMEDOUT),       OVRA_CODE(ECONNREFUSED),
    OVRA_CODE(EHOSTDOWN),       OVRA_CODE(EHOSTUNREACH),
    OVRA_CODE(ELOOP),           OVRA_CODE(EOVERFLOW),
};
#undef OVRA_CODE
// Pins the count, and with it the positions that callers and tests rely on: adding or removing a
// code fails the build.
static_assert(std::size(known_codes) == 68);

}  // namespace

std::optional<int> error_code_position(int errnum) {
  // A linear scan returns the first match, so codes that share a number, such as EWOULDBLOCK with
  // EAGAIN, report the earlier entry.
  for (int i = 0; i < static_cast<int>(std::size(known_codes)); ++i)
    if (known_codes[i].number == errnum) return i;
  return std::nullopt;
}

std::string error_code_name(int errnum) {
  if (auto position = error_code_position(errnum)) return known_codes[*position].name;
  // An unlisted number n gives "EUNKNOWNERR n" in decimal, and a negative number keeps its sign.
  return "EUNKNOWNERR " + std::to_string(errnum);
}

}  // namespace ovra

#pragma once
// The list of error codes known by name, in its fixed order.

#include <optional>
#include <string>

namespace ovra {

/// The position of errnum in the list of known codes, counted from 0; the first
/// entry with that number wins (EAGAIN before EWOULDBLOCK). Empty when unknown.
std::optional<int> error_code_position(int errnum);

/// The symbolic name of errnum ("EACCES"), or "EUNKNOWNERR n" outside the list.
std::string error_code_name(int errnum);

}  // namespace ovra

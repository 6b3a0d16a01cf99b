#pragma once
// The edition of this executable, chosen when it is built.

namespace ovramake {

/// True in the mobile edition, false in the full one. Each executable compiles
/// edition.cc with its own OVRAMAKE_MOBILE, so both come from the same sources.
extern const bool is_mobile;

}  // namespace ovramake

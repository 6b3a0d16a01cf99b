#include "driver/edition.h"

#ifndef OVRAMAKE_MOBILE
#error "OVRAMAKE_MOBILE must be defined to 0 (full edition) or 1 (mobile edition)"
#endif

namespace ovramake {

// A constant initializer: the value is there before any start-up code reads it.
extern const bool is_mobile = OVRAMAKE_MOBILE != 0;

}  // namespace ovramake

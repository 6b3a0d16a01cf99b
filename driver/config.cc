#include "driver/config.h"

namespace ovramake::config {

bool verifs = true;

}  // namespace ovramake::config

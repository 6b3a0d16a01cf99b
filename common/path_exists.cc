/*
 * Tests whether an entry is present with stat, discarding the status it fills.
 */
#include "common/path_exists.h"

#include <sys/stat.h>

namespace ovra {

bool path_exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace ovra

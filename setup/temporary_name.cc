/*
 * Owns a scratch entry beside a path: make_beside tries names until the caller's make callback
 * creates one, and the holder unlinks it on destruction or move assignment unless rename_onto has
 * moved it onto its target.
 */
#include "setup/temporary_name.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "common/error.h"

namespace setup {
namespace {

/// Distinct names to try before giving up on a crowded folder.
constexpr int max_name_attempts = 100;

}  // namespace

Temporary_name Temporary_name::make_beside(const std::string& path,
                                           const std::function<bool(const std::string&)>& make) {
  const auto seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    char suffix[32];
    // Each attempt steps the clock seed by 7919 and keeps the low 24 bits, so the suffix has at
    // most six hex digits; attempt 2 adds 15838.
    std::snprintf(suffix, sizeof suffix, ".tmp%d-%llx", static_cast<int>(::getpid()),
                  (seed + static_cast<unsigned long long>(attempt) * 7919u) & 0xffffffu);
    std::string name = path + suffix;
    if (make(name)) return Temporary_name(std::move(name));
    // Only a name collision tries another name; any other errno, or 100 collisions, reaches the
    // throw with that errno.
    if (errno != EEXIST) break;
  }
  throw ovra::sys_error(path, errno);
}

Temporary_name& Temporary_name::operator=(Temporary_name&& other) noexcept {
  if (this != &other) {
    if (!name_.empty()) ::unlink(name_.c_str());
    name_ = std::exchange(other.name_, {});
  }
  return *this;
}

Temporary_name::~Temporary_name() {
  if (!name_.empty()) ::unlink(name_.c_str());
}

void Temporary_name::rename_onto(const std::string& target) {
  if (::rename(name_.c_str(), target.c_str()) != 0) throw ovra::sys_error(errno);
  // Cleared only after a successful rename, so after a failed one the destructor still unlinks the
  // entry.
  name_.clear();
}

}  // namespace setup

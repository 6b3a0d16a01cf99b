#pragma once
// A new entry made beside a path under a name of its own, to be renamed onto the path once whole.

#include <functional>
#include <string>
#include <utility>

namespace setup {

/// The name of an entry made beside a path, removed with its holder until it is released.
class Temporary_name {
 public:
  /// No name.
  Temporary_name() = default;
  /// Makes an entry beside path with make, given names made of path, ".tmp", the process id, "-"
  /// and a few hex digits, until make succeeds (true) or fails with errno other than EEXIST
  /// (false). Throws ovra::Sys_error named with path when no entry could be made: the
  /// temporary name is nothing the student knows of.
  static Temporary_name make_beside(const std::string& path,
                                    const std::function<bool(const std::string&)>& make);

  Temporary_name(Temporary_name&& other) noexcept : name_(std::exchange(other.name_, {})) {}
  /// Removes the entry named, if any, and takes other's.
  Temporary_name& operator=(Temporary_name&& other) noexcept;
  Temporary_name(const Temporary_name&) = delete;
  Temporary_name& operator=(const Temporary_name&) = delete;
  ~Temporary_name();

  /// The name; empty when there is none.
  const std::string& get() const { return name_; }
  /// Renames the entry onto target and gives up the name. Throws ovra::Sys_error with the
  /// system's reason alone; the entry is then still removed with its holder.
  void rename_onto(const std::string& target);

 private:
  explicit Temporary_name(std::string name) : name_(std::move(name)) {}

  std::string name_;
};

}  // namespace setup

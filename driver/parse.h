#pragma once
// The scan of one Ada source file: structure check and the packages its with
// clauses name (the acteurs).

#include <string>
#include <string_view>
#include <vector>

namespace ovramake {

/// Scans the file and gives the names of its with clauses cut at their first
/// '.', case kept, the clause met last first, duplicates kept. Prints the
/// "[ovramake] acteurs utilises : " line when the list is not empty. Throws
/// ovra::Sys_error ("name: reason") when the file cannot be opened.
std::vector<std::string> find_acteurs(const std::string& file_name);

/// The part of name before its first '.', or the whole name.
std::string before_dot(std::string_view name);

}  // namespace ovramake

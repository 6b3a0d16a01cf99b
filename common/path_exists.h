#pragma once
// Whether an entry is there, in the one sense the programs use.

#include <string>

namespace ovra {

/// Whether the file-status call succeeds on path: a folder counts, a link counts
/// when its target is there, and any failure of the call counts as absent.
bool path_exists(const std::string& path);

}  // namespace ovra

#pragma once
// The driver's built-in configuration.

namespace ovramake::config {

/// When set, a structure error ends the run with its line on standard error;
/// when unset, it only ends the scan. True at start.
extern bool verifs;

}  // namespace ovramake::config

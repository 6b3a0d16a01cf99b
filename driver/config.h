#pragma once
// The driver's built-in configuration: version, share paths and the
// structure-check flag (the course-package catalogue is in catalogue.h).
// Nothing here is read from a file.
// What depends on the edition is inline here, so that the scan library, which
// carries config.cc without any edition, never refers to it.

#include <string>
#include <string_view>

#include "common/program.h"
#include "driver/edition.h"

namespace ovramake::config {

/// "0.82-full" or "0.82-mobile", after the edition.
inline std::string_view version() { return is_mobile ? "0.82-mobile" : "0.82-full"; }

/// Prints "This is ovramake v<version>" and a line end on standard output, flushed.
/// The first output of every run. Throws ovra::Sys_error when standard output fails.
inline void print_banner() {
  ovra::print("This is ovramake v" + std::string(version()) + "\n");
  ovra::flush_stdout();
}

/// The share's depots folder: one folder per group, each with its "log" folder.
inline constexpr std::string_view depots_root = "/mnt/partoc/1ere Annee/ADA/Depots/";

/// The shared problem file: in the log folder of the group "Zinconnus" on the
/// share (full edition), or "/tmp/bigpb" (mobile edition).
inline std::string_view problem_file() {
  return is_mobile ? "/tmp/bigpb" : "/mnt/partoc/1ere Annee/ADA/Depots/Zinconnus/log/bigpb";
}

/// When set, a structure error ends the run with its line on standard error;
/// when unset, it only ends the scan. True at start.
extern bool verifs;

/// The share's compiler-flags script, written for a shell command line (its
/// blank escaped): the compile puts it between back-quotes.
inline constexpr std::string_view flags_script =
    "/mnt/partoc/1ere\\ Annee/ADA/Sources/no_unison_gtkadaconfig";

/// The share's sources folder, under which each course library has its folder.
inline constexpr std::string_view sources_root = "/mnt/partoc/1ere Annee/ADA/Sources/";

}  // namespace ovramake::config

#pragma once
// The three values that make one launcher deliverable out of the common program.

#include <string>

namespace launcher {

/// What a failed start of the simulator does.
enum class Variant {
  guarded_launch,  ///< the failure is shown in an xmessage window, status 0
  bare_launch,     ///< nothing catches the failure: fatal-error line, status 2
};

/// One deliverable's fixed values.
struct Launch_config {
  std::string simulator_path;  ///< absolute path of the simulator's executable
  std::string display_name;    ///< the simulator's name in the unavailable message
  Variant variant;             ///< whether a failed start is caught
};

/// The configuration this deliverable was built with.
const Launch_config& launch_config();

}  // namespace launcher

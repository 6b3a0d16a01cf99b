#pragma once
// Installing the exam launcher on the student's desktop. The set-up program
// offers it, but its own sequence never calls it.

#include <string>

#include "setup/ui_callbacks.h"

namespace setup {

/// Copies the exam launcher from the repository (basic_launcher) to the desktop
/// (launcher): true when the copy succeeded, false after showing why through ui.error.
bool install_exam_launcher(const ui_callbacks& ui);

/// The same from source to target: unlinks target (errors ignored), then runs
/// /bin/cp through the shell.
bool install_exam_launcher(const ui_callbacks& ui, const std::string& source, const std::string& target);

}  // namespace setup

#pragma once
// The set-up steps, reached by the window through ui_callbacks only.

#include <string>
#include <vector>

#include "setup/abort.h"
#include "setup/emacs_block.h"
#include "setup/exam_launcher.h"
#include "setup/startup_values.h"
#include "setup/ui_callbacks.h"

namespace setup {

/// Computes the start-up values once (from HOME, KRB5CCNAME and the desktop
/// folders); the window calls it before it builds anything.
void compute_startup_values();

/// Runs the whole set-up once. Leaves with ovra::Failure ("L'installation a
/// échoué.") when a step on .emacs fails, after its two abandon lines.
void setup_core(const ui_callbacks& ui);

/// The five answers of the year question, first year first; the other answer gives year 0.
const std::vector<std::string>& annees();

/// Deletes path when it exists; on a system error shows it and calls abort.
void rm(const ui_callbacks& ui, const std::string& path);

/// Renames source to target, replacing target; on a system error shows it and calls abort.
void mv(const ui_callbacks& ui, const std::string& source, const std::string& target);

/// Writes the identity file at path, "%d\n%s\n" with year and group_code,
/// ignoring every error.
void write_identity_file(const std::string& path, int year, const std::string& group_code);

}  // namespace setup

#pragma once
// The set-up steps, reached by the window through ui_callbacks only.

#include "setup/ui_callbacks.h"

namespace setup {

/// Computes the start-up values once (from HOME, KRB5CCNAME and the desktop
/// folders); the window calls it before it builds anything.
void compute_startup_values();

/// Runs the whole set-up once. Leaves with ovra::Failure ("L'installation a
/// échoué.") when a step on .emacs fails, after its two abandon lines.
void setup_core(const ui_callbacks& ui);

}  // namespace setup

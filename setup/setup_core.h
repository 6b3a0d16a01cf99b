#pragma once
// The set-up sequence, reached by the window through ui_callbacks only.

#include "setup/ui_callbacks.h"

namespace setup {

/// Runs the whole set-up once. Leaves with ovra::Failure ("L'installation a
/// échoué.") when a step on .emacs fails, after its two abandon lines.
void setup_core(const ui_callbacks& ui);

}  // namespace setup

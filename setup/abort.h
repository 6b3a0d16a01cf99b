#pragma once
// Stopping the set-up after a failed step.

#include "setup/ui_callbacks.h"

namespace setup {

/// Shows the two abandon lines through ui.error, then throws
/// ovra::Failure("L'installation a échoué.").
[[noreturn]] void abort(const ui_callbacks& ui);

}  // namespace setup

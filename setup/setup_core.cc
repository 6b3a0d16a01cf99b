#include "setup/setup_core.h"

namespace setup {

void compute_startup_values() {}

void setup_core(const ui_callbacks& ui) { ui.print("\nL'installation est réussie, vous pouvez fermer cette fenêtre.\n"); ui.ok(); }

}  // namespace setup

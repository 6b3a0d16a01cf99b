/*
 * Ends a failed set-up: both messages reach the user before the Failure unwinds the caller.
 */
#include "setup/abort.h"

#include "common/error.h"

namespace setup {

void abort(const ui_callbacks& ui) {
  ui.error("Abandon : l'installation n'est pas terminée !\n");
  ui.error("Contacter votre encadrant.\n");
  throw ovra::Failure("L'installation a échoué.");
}

}  // namespace setup

#pragma once
// The set-up program's window: the only part of the program that knows the toolkit.

#include <string>

#include "common/error.h"

namespace setup {

/// GTK+ could not be initialised (typically, no X display could be opened).
class Gtk_init_error : public ovra::Error {
 public:
  explicit Gtk_init_error(std::string message) : Error(std::move(message)) {}
  /// "Gtk_init_error(<message as a quoted literal>)".
  std::string printed() const override;
};

/// Initialises GTK+ with the command line (which may lose GTK+'s own options),
/// builds the window, starts the set-up sequence from an idle callback and runs
/// the main loop until "Fermer" is clicked or the window is destroyed. Throws
/// Gtk_init_error before showing anything when GTK+ cannot be initialised; ends
/// the program with status 1 when a question is left with anything but OK.
void main(int& argc, char**& argv);

}  // namespace setup

#pragma once
// The set-up sequence, reached by the window through ui_callbacks only.

#include "setup/ui_callbacks.h"

namespace setup {

/// Runs the whole set-up once. Leaves with ovra::Failure ("L'installation a
/// échoué.") when a step on .emacs fails, after its two abandon lines.
///
/// The new .emacs is written whole under another name and renamed into place,
/// and a failed rewrite moves the backup back, so a stop never costs the
/// student's settings. What a stop leaves (the identity file as written):
/// - reading .emacs, removing its old block, deleting the old backup: both
///   files unchanged;
/// - renaming .emacs: .emacs unchanged, the old backup deleted when there was one;
/// - an error writing the new .emacs after the rename: .emacs unchanged (moved
///   back), the old backup deleted when there was one; should the move back
///   fail, .emacs is missing and the backup holds it;
/// - a kill while the new .emacs is written: .emacs missing, the backup holds
///   the previous .emacs, and the next run takes the path of a missing .emacs,
///   which leaves the backup alone;
/// - writing .emacs when there was none: .emacs still missing (or, through a
///   link, as far as it was written), the backup unchanged.
void setup_core(const ui_callbacks& ui);

}  // namespace setup

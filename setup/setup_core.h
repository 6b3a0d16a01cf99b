#pragma once
// The set-up sequence, reached by the window through ui_callbacks only.

#include "setup/ui_callbacks.h"

namespace setup {

/// Runs the whole set-up once. Leaves with ovra::Failure ("L'installation a
/// échoué.") when a step on .emacs fails, after its two abandon lines.
///
/// The backup is a second name of .emacs, and the new .emacs is written whole
/// under another name and renamed into place, so that .emacs is the student's
/// file or the complete new one at every moment. What a stop (a kill, a
/// logout, an error) leaves, the identity file as step 3 left it:
/// - before the old backup is deleted (reading .emacs, removing its old
///   block): both files unchanged;
/// - after the old backup is deleted, before the new one is made: .emacs
///   unchanged, no backup;
/// - after the backup is made, before the new file is renamed into place:
///   .emacs unchanged, and the backup the same file under its second name.
///   An error writing the new file removes it; a kill while it is written
///   leaves it cut short beside .emacs, as ".emacs.tmp<pid>-<hex>", with the
///   permissions of .emacs;
/// - after the rename: .emacs the complete new file, the backup the previous
///   .emacs;
/// - where .emacs had to be renamed to make the backup (a link or another entry
///   that is not a regular file, a file system without hard links): from that
///   rename to the new file's, .emacs is missing and the backup holds what it
///   was. An error writing the new file moves the backup back to .emacs before
///   it is shown; a kill leaves .emacs missing, and the next run then takes the
///   path of a missing .emacs;
/// - writing .emacs when there was none: .emacs still missing (or, through a
///   link, as far as it was written), the backup unchanged; a kill during the
///   write leaves the temporary file as above.
void setup_core(const ui_callbacks& ui);

}  // namespace setup

#pragma once
// The set-up sequence, reached by the window through ui_callbacks only.

#include "setup/ui_callbacks.h"

namespace setup {

/// Runs the whole set-up once. Leaves with ovra::Failure ("L'installation a
/// échoué.") when a step on .emacs fails, after its two abandon lines.
///
/// .emacs is never moved away: its backup is made beside it (keep_backup), and the new .emacs is
/// written whole under another name and renamed onto the entry .emacs, so that .emacs names the
/// student's file or the complete new one at every moment. What a stop (a kill, a logout, an
/// error) leaves, the identity file as step 3 left it:
/// - before the old backup is deleted (reading .emacs, removing its old block): both unchanged;
/// - after the old backup is deleted, before the new one is made: .emacs unchanged, no backup. A
///   kill while the backup is made under its temporary name, ".emacs-copie.tmp<pid>-<hex>", leaves
///   that entry: a copy, cut short or whole, readable by the student alone or as .emacs is, or,
///   for a link, a link with the same target text. (Where .emacs links to the old backup itself,
///   that file stays as the backup throughout.)
/// - after the backup is made, before the new file is renamed into place: .emacs unchanged, and
///   the backup the same file under a second name, a whole copy of it, or, for a link, a link
///   with the same target text. An error writing the new file removes it; a kill while it is
///   written leaves it cut short beside .emacs, as ".emacs.tmp<pid>-<hex>", readable by the
///   student alone or as the new file will be;
/// - after the rename: .emacs the complete new file (a regular file, where a link stood), the
///   backup the previous .emacs;
/// - writing .emacs when there was none: .emacs still missing (or, through a link to nothing,
///   as far as it was written), the backup unchanged; a kill during the write leaves the
///   temporary file as above.
void setup_core(const ui_callbacks& ui);

}  // namespace setup

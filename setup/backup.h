#pragma once
// The backup of the student's start-up file, made beside it.

#include <string>

#include "setup/ui_callbacks.h"

namespace setup {

/// Replaces the old backup with one of the start-up file at path, never moving path away, so that
/// path names the student's file at every moment:
/// - the old backup's entry is deleted first, a link whose target is gone included;
/// - a regular file gets backup as a second name; where the system refuses one, backup becomes a
///   copy of its bytes, group and permission bits, written whole under a temporary name
///   ("<backup>.tmp" and a suffix), private from its creation, and renamed onto backup once on
///   the disk;
/// - a symbolic link gets, at backup, a new link with the same target text, made under a
///   temporary name and renamed onto backup; its target is not opened. A link to the old backup
///   itself leaves that file as the backup, untouched.
/// A system error deleting the old backup shows "Impossible d'effacer …". Any other error shows
/// "Impossible de copier …" with the system's reason alone: path that cannot be examined, or is
/// neither a regular file nor a link (a device, a FIFO: "Operation not supported"), is refused
/// before anything changes; a failure once the old backup is deleted leaves no backup, path
/// unchanged and no temporary entry. Both then call abort.
void keep_backup(const ui_callbacks& ui, const std::string& path, const std::string& backup);

}  // namespace setup

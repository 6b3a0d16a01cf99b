#pragma once
// The marked block of course settings in the Emacs start-up file: building it,
// reading a file's lines, removing old blocks, and writing the file anew.
// Lines are byte strings without their line feed; no encoding is applied.

#include <string>
#include <vector>

#include "setup/ui_callbacks.h"

namespace setup {

/// Lines in the order that each operation states.
using Lines = std::vector<std::string>;

/// The 31 lines of the block for year, first line first, with the current
/// version and course Emacs folder.
Lines bloc(int year);

/// Whether line holds the start keyword.
bool is_start_line(const std::string& line);

/// Whether line holds the end keyword.
bool is_end_line(const std::string& line);

/// Every line of the open descriptor fd up to its end, last line first; bytes
/// after the last line feed make one more line. Carriage returns stay in the
/// lines. Does not close fd. Throws ovra::Sys_error (the reason alone) when a read fails.
Lines read_lines(int fd);

/// Walks lines (last line first) backwards and gives the lines outside every
/// marked block, first line first, followed by kept. Throws ovra::Failure with
/// one of four messages on a malformed marker.
Lines remove_block(bool inside, Lines kept, const Lines& lines);

/// Writes the file at path afresh (0666 less the umask when created) from blocks,
/// one empty line between two blocks unless the last line written was empty.
/// On a system error, shows it through ui.error and calls abort: returns only on success.
void create(const ui_callbacks& ui, const std::string& path, const std::vector<Lines>& blocks);

}  // namespace setup

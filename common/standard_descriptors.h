#pragma once
// The three standard descriptors of a program started with some of them closed.

namespace ovra {

/// Opens "/dev/null" on each of descriptors 0, 1 and 2 that is closed, so that
/// no file the program opens later takes the place of standard input, output
/// or error. Call it first in main, before anything is opened. Best effort:
/// when "/dev/null" cannot be opened the descriptor stays closed.
void open_standard_descriptors() noexcept;

}  // namespace ovra

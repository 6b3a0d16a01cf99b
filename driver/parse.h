#pragma once
// The scan of one Ada source file: structure check and the packages its with
// clauses name (the acteurs).

#include <string>
#include <string_view>
#include <vector>

#include "driver/checker.h"
#include "driver/lexeur_ada.h"

namespace ovramake {

/// Scans the file and gives the names of its with clauses cut at their first
/// '.', case kept, the clause met last first, duplicates kept. Prints the
/// "[ovramake] acteurs utilises : " line when the list is not empty. Throws
/// ovra::Sys_error ("name: reason") when the file cannot be opened, and
/// ovra::Sys_error (the reason alone) when closing it or writing the line fails.
/// A structure error, a Parse_error or a read error only ends the scan, keeping
/// the names met before it; with config::verifs set a structure error ends the
/// program (report_error).
std::vector<std::string> find_acteurs(const std::string& file_name);

/// The part of name before its first '.', or the whole name.
std::string before_dot(std::string_view name);

/// The tokenizer's function, as next calls it.
using token_function = token_kind (*)(lex_buffer&);

/// The outcome of one step: the next state, which carries the new record, or
/// an empty state (nothing) when the scan is over.
using step_outcome = scan_state;

/// Reads the next token and hands it to state. Nothing at Eof, and nothing when
/// reading or the transition throws, whatever the error.
step_outcome next(token_function token, lex_buffer& buffer, const scan_state& state);

/// The step over buffer: next with token and buffer, as a function of the state.
inline auto scan_step(lex_buffer& buffer) {
  return [&buffer](const scan_state& state) { return next(token, buffer, state); };
}

/// Applies step (a function from a scan_state to a step_outcome) from state
/// until its outcome is nothing, in a loop, and gives the last record reached:
/// record itself when the first step already gives nothing.
template <class Step>
scan_record last_state(const scan_record& record, const Step& step, scan_state state) {
  step_outcome outcome = step(state);
  if (!outcome) return record;
  do {
    state = std::move(outcome);
    outcome = step(state);
  } while (outcome);
  return record_of(state);
}

}  // namespace ovramake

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

/// The outcome of one step: nothing when the scan is over, else the next state,
/// which carries the new record. The next state may be told to be the given
/// one again (same()), which spares the scan's loop a copy for most tokens.
class step_outcome {
 public:
  /// Nothing: the scan is over.
  step_outcome() = default;
  /// The next state (not empty).
  step_outcome(scan_state next) : next_(std::move(next)), what_(what::changed) {}
  /// The state the step was given, unchanged.
  static step_outcome same() {
    step_outcome outcome;
    outcome.what_ = what::same;
    return outcome;
  }
  /// True unless the scan is over.
  explicit operator bool() const { return what_ != what::over; }
  /// True when the next state is the one the step was given.
  bool is_same() const { return what_ == what::same; }
  /// The next state when it is a new one.
  scan_state& next() { return next_; }

 private:
  enum class what { over, same, changed };
  scan_state next_;
  what what_ = what::over;
};

/// Reads the next token and hands it to state. Nothing at Eof, and nothing when
/// reading or the transition throws, whatever the error.
// Inline, so that the scan's loop calls the tokenizer directly.
inline step_outcome next(token_function token, lex_buffer& buffer, const scan_state& state) {
  try {
    token_kind kind = token(buffer);
    if (kind == token_kind::Eof) return step_outcome();
    if (keeps_state(state, kind, buffer.lexeme())) return step_outcome::same();
    return detail::transition_rest(state, buffer.lexeme(), kind, buffer.start_position());
  } catch (...) {
    // Abort, Parse_error and read errors all end the scan quietly.
    return step_outcome();
  }
}

/// The step over buffer: next with token and buffer, as a function of the state.
inline auto scan_step(lex_buffer& buffer) {
  return [&buffer](const scan_state& state) { return next(token, buffer, state); };
}

/// Applies step (a function from a scan_state to a step_outcome) from state
/// until its outcome is nothing, in a loop, and gives the last record reached:
/// record itself when the first step already gives nothing.
template <class Step>
scan_record last_state(const scan_record& record, const Step& step, scan_state state) {
  bool moved = false;
  for (;;) {
    step_outcome outcome = step(state);
    if (!outcome) return moved ? record_of(state) : record;
    if (!outcome.is_same()) state = std::move(outcome.next());
    moved = true;
  }
}

}  // namespace ovramake

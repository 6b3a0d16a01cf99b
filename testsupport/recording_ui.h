#pragma once
// A ui_callbacks for tests: records every call in order and answers the
// questions from a script; and one run of the set-up sequence with it.

#include <deque>
#include <string>
#include <vector>

#include "setup/ui_callbacks.h"

namespace setup::testing {

/// Records "print:<text>", "ok", "error:<message>" and "ask:<question>|<other>|<option>|...".
class Recording_ui {
 public:
  /// answers: what ask gives, in order; -1 once they run out.
  explicit Recording_ui(std::deque<int> answers = {});
  Recording_ui(const Recording_ui&) = delete;
  Recording_ui& operator=(const Recording_ui&) = delete;

  /// The record bound to this recorder.
  const ui_callbacks& callbacks() const { return callbacks_; }
  /// Every call so far, in order.
  const std::vector<std::string>& transcript() const { return transcript_; }

 private:
  std::deque<int> answers_;
  std::vector<std::string> transcript_;
  ui_callbacks callbacks_;
};

/// How one run of the set-up sequence ended.
struct Sequence_run {
  std::vector<std::string> transcript;
  std::string outcome;  ///< "returned" or "Failure: <message>"

  /// The run as bytes to pass from one process to another: each entry of the transcript, then
  /// the outcome, each ended by a NUL.
  std::string bytes() const;
  /// The run that bytes() gave.
  static Sequence_run of_bytes(const std::string& bytes);
};

/// Runs the set-up sequence once, for the start-up values of this run, with a recorder
/// answering answers.
Sequence_run run_sequence(std::deque<int> answers);

}  // namespace setup::testing

/*
 * Builds a ui_callbacks whose print, ok, error and ask entries each append one text line to a
 * shared transcript, with ask also handing out scripted answers in order. run_sequence drives
 * setup_core through that recorder and pairs the transcript with how the run ended, and
 * Sequence_run turns that pair into NUL-ended bytes and back so another process can carry it.
 */
#include "testsupport/recording_ui.h"

#include "common/error.h"
#include "setup/setup_core.h"

namespace setup::testing {

Recording_ui::Recording_ui(std::deque<int> answers) : answers_(std::move(answers)) {
  callbacks_.print = [this](const std::string& text) { transcript_.push_back("print:" + text); };
  callbacks_.ok = [this] { transcript_.push_back("ok"); };
  callbacks_.error = [this](const std::string& message) { transcript_.push_back("error:" + message); };
  // For ask("Q", "O", {"a", "b"}), the transcript gets "ask:Q|O|a|b"; once the script is used up,
  // every further question gets -1.
  callbacks_.ask = [this](const std::string& question, const std::string& other,
                          const std::vector<std::string>& options) {
    std::string entry = "ask:" + question + "|" + other;
    for (const auto& option : options) entry += "|" + option;
    transcript_.push_back(std::move(entry));
    if (answers_.empty()) return -1;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  };
}

std::string Sequence_run::bytes() const {
  std::string all;
  // A transcript {"ok"} with outcome "returned" gives "ok\0returned\0".
  for (const auto& entry : transcript) all += entry + '\0';
  return all + outcome + '\0';
}

Sequence_run Sequence_run::of_bytes(const std::string& bytes) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  // Each NUL ends an entry; bytes after the last NUL are dropped.
  for (auto end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
    entries.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  Sequence_run run;
  // The last entry is the outcome; empty bytes give an empty transcript and outcome.
  if (!entries.empty()) {
    run.outcome = entries.back();
    entries.pop_back();
  }
  run.transcript = std::move(entries);
  return run;
}

Sequence_run run_sequence(std::deque<int> answers) {
  Recording_ui ui(std::move(answers));
  Sequence_run run;
  // Only ovra::Failure is caught here; any other exception leaves this function and the transcript
  // with it.
  try {
    setup_core(ui.callbacks());
    run.outcome = "returned";
  } catch (const ovra::Failure& failure) {
    run.outcome = "Failure: " + failure.message();
  }
  run.transcript = ui.transcript();
  return run;
}

}  // namespace setup::testing

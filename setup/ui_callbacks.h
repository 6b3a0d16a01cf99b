#pragma once
// The set-up steps' only way to the window.

#include <functional>
#include <string>
#include <vector>

namespace setup {

/// Four callbacks, bound by the window.
struct ui_callbacks {
  /// Adds the text to the progress text, normal style.
  std::function<void(const std::string& text)> print;
  /// Adds " OK \n" in the success style.
  std::function<void()> ok;
  /// Adds "\n** " and the message in the error style.
  std::function<void(const std::string& message)> error;
  /// Asks the question; gives the chosen option's index from 0, or -1 for the
  /// other answer (and at once for an empty list). Never returns when the
  /// student declines: the program ends with status 1.
  std::function<int(const std::string& question, const std::string& other_answer,
                    const std::vector<std::string>& options)>
      ask;
};

}  // namespace setup

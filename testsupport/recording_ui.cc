#include "testsupport/recording_ui.h"

namespace setup::testing {

Recording_ui::Recording_ui(std::deque<int> answers) : answers_(std::move(answers)) {
  callbacks_.print = [this](const std::string& text) { transcript_.push_back("print:" + text); };
  callbacks_.ok = [this] { transcript_.push_back("ok"); };
  callbacks_.error = [this](const std::string& message) { transcript_.push_back("error:" + message); };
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

}  // namespace setup::testing

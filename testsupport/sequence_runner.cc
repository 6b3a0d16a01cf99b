// For tests that stop the set-up sequence from outside its process: runs the sequence once for
// HOME, its questions answered with the arguments in order, and writes how it ended on standard
// output (Sequence_run::bytes). Exits 0 once it has written that.

#include <cstdio>
#include <deque>
#include <string>

#include "setup/startup_values.h"
#include "testsupport/recording_ui.h"

int main(int argc, char** argv) {
  std::deque<int> answers;
  for (int i = 1; i < argc; ++i) answers.push_back(std::stoi(argv[i]));
  setup::fix_startup_values();
  const std::string bytes = setup::testing::run_sequence(std::move(answers)).bytes();
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0 ? 0
                                                                                                        : 1;
}

#include "common/shell.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace ovra {
namespace {

TEST(ShellQuote, EscapesOnlyWhatTheShellReadsBetweenDoubleQuotes) {
  EXPECT_EQ(shell_quote(R"(a "b" $c `d` \e 'f' g)"), R"(a \"b\" \$c \`d\` \\e 'f' g)");
  EXPECT_EQ(shell_quote(""), "");
}

TEST(RunShell, QuotedValueArrivesAsOneUnchangedWord) {
  const std::string hostile = "x \"y\" $HOME `touch /nonexistent` \\n ; 'z' \\";
  setenv("OVRA_EXPECTED", hostile.c_str(), 1);
  EXPECT_EQ(run_shell("test \"" + shell_quote(hostile) + "\" = \"$OVRA_EXPECTED\""), 0);
  unsetenv("OVRA_EXPECTED");
}

TEST(RunShell, Statuses) {
  EXPECT_EQ(run_shell("exit 0"), 0);
  EXPECT_EQ(run_shell("exit 4"), 4);
  EXPECT_EQ(run_shell("exit 300"), 300 % 256);
  EXPECT_EQ(run_shell("no-such-command-here 2>/dev/null"), 127);
  EXPECT_EQ(run_shell("kill -KILL $$"), 255);
  EXPECT_EQ(run_shell("kill -TERM $$"), 255);
}

// A signal that the program ignores for itself reaches its commands with its default action; one
// that the program was started ignoring stays ignored, as for any command it starts.
TEST(RunShell, SignalsIgnoredByTheProgramAreNotInherited) {
  EXPECT_EQ(run_shell("kill -XFSZ $$"), 255);
  ignore_in_this_program(SIGXFSZ);
  EXPECT_EQ(std::signal(SIGXFSZ, SIG_IGN), SIG_IGN);
  EXPECT_EQ(run_shell("kill -XFSZ $$; exit 7"), 255);
  EXPECT_EQ(run_shell("kill -INT $$; exit 7"), 255);

  const auto saved = std::signal(SIGUSR2, SIG_IGN);
  EXPECT_EQ(run_shell("kill -USR2 $$; exit 7"), 7);
  std::signal(SIGUSR2, saved);
}

}  // namespace
}  // namespace ovra

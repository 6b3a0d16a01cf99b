/*
 * Pins the exact text of the launcher's three message builders against fixed strings: the command
 * for the unavailable window, the xmessage command for a failed exec, and the bare printed form of
 * a Unix_error.
 */
#include "launcher/launch.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace launcher {
namespace {

TEST(UnavailableCommand, HoldsTheNameInTheIndentedSentence) {
  EXPECT_EQ(unavailable_command("OVRA-Air"),
            "xmessage \"\n   Erreur : OVRA-Air ne semble pas disponible !   \n\n\"");
}

TEST(ExecFailureCommand, QuotesThePrintedFormForTheShell) {
  struct Case {
    int code;
    std::string path;
    std::string command;
  };
  // ETXTBSY is outside the known list, so its shown form names it by its number, EUNKNOWNERR 26.
  const Case cases[] = {
      {EACCES, "/mnt/a b/sim",
       R"x(xmessage "Exception : Unix.Unix_error(Unix.EACCES, \"execv\", \"/mnt/a b/sim\")")x"},
      {ETXTBSY, "/s", R"x(xmessage "Exception : Unix.Unix_error(Unix.EUNKNOWNERR 26, \"execv\", \"/s\")")x"},
      // The literal's own backslash escapes are escaped again for the shell.
      {ENOENT, "/x\"$`\\",
       R"x(xmessage "Exception : Unix.Unix_error(Unix.ENOENT, \"execv\", \"/x\\\"\$\`\\\\\")")x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exec_failure_command(ovra::Unix_error(c.code, "execv", c.path)), c.command) << c.path;
  }
}

TEST(BarePrinted, GivesThePositionInTheKnownListAndTheTextsUnescaped) {
  struct Case {
    int code;
    std::string path;
    std::string printed;
  };
  // The bare form prints a code's position in the known list instead of its name, for example 20
  // for ENOENT, and "_" for ETXTBSY, which has no position; the last case shows a quote, a
  // backslash and a line feed kept raw.
  const Case cases[] = {
      {E2BIG, "/p", R"(Unix.Unix_error(0, "execv", "/p"))"},
      {EACCES, "/a b/c", R"(Unix.Unix_error(1, "execv", "/a b/c"))"},
      {EAGAIN, "/p", R"(Unix.Unix_error(2, "execv", "/p"))"},
      {ENOENT, "/p", R"(Unix.Unix_error(20, "execv", "/p"))"},
      {ENOEXEC, "/p", R"(Unix.Unix_error(21, "execv", "/p"))"},
      {EOVERFLOW, "/p", R"(Unix.Unix_error(67, "execv", "/p"))"},
      {ETXTBSY, "/p", R"(Unix.Unix_error(_, "execv", "/p"))"},
      {EACCES, "/q\"\\\n", "Unix.Unix_error(1, \"execv\", \"/q\"\\\n\")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bare_printed(ovra::Unix_error(c.code, "execv", c.path)), c.printed) << c.code;
  }
}

}  // namespace
}  // namespace launcher

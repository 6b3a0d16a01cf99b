/*
 * Checks the printed forms of the error types against literal expected text. It also checks the
 * English system messages with and without a name, and the fixed positions and names of the known
 * error codes.
 */
#include "common/error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "common/error_codes.h"

namespace ovra {
namespace {

TEST(PrintedForm, ErrorsAndQuotedLiterals) {
  struct Case {
    std::string printed;
    std::string expected;
  };
  // Raw strings keep the expected backslashes literal. Non-ASCII letters appear as the decimal
  // codes of their bytes, and the five-byte std::string keeps the embedded NUL that a plain
  // literal would end on.
  const Case cases[] = {
      {Failure("L'installation a échoué.").printed(), R"(Failure("L'installation a \195\169chou\195\169."))"},
      {Sys_error("mission1.adb: No such file or directory").printed(),
       R"(Sys_error("mission1.adb: No such file or directory"))"},
      {Sys_error("gnatmake -o \"a-exe\" \"a.adb\": x").printed(),
       R"(Sys_error("gnatmake -o \"a-exe\" \"a.adb\": x"))"},
      {Failure("a\\b\n\t\r\b|").printed(), R"(Failure("a\\b\n\t\r\b|"))"},
      {Failure(std::string("\x01\x7f ~\0", 5)).printed(), R"(Failure("\001\127 ~\000"))"},
      {Failure("").printed(), R"(Failure(""))"},
      {Unix_error(ENOMEM, "putenv", "ADA_INCLUDE_PATH").printed(),
       R"(Unix.Unix_error(Unix.ENOMEM, "putenv", "ADA_INCLUDE_PATH"))"},
      {Unix_error(ETXTBSY, "execv", "/a b/\"x\"").printed(),
       "Unix.Unix_error(Unix.EUNKNOWNERR " + std::to_string(ETXTBSY) + R"(, "execv", "/a b/\"x\""))"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.printed, c.expected);
}

TEST(SystemMessage, EnglishTextWithOptionalName) {
  // These equalities hold in any test locale because system_message asks for the C locale.
  EXPECT_EQ(sys_error(ENOENT).message(), "No such file or directory");
  EXPECT_EQ(sys_error("/x/y", EACCES).message(), "/x/y: Permission denied");
  EXPECT_EQ(sys_error("/x/y", EACCES).reason(), "Permission denied");
  EXPECT_EQ(sys_error(EACCES).reason(), "Permission denied");
}

TEST(ErrorCodes, PositionsAndNames) {
  EXPECT_EQ(error_code_position(E2BIG), 0);
  EXPECT_EQ(error_code_position(EACCES), 1);
  EXPECT_EQ(error_code_position(EAGAIN), 2);  // EWOULDBLOCK shares its number
  EXPECT_EQ(error_code_name(EWOULDBLOCK), "EAGAIN");
  EXPECT_EQ(error_code_position(ENOENT), 20);
  EXPECT_EQ(error_code_position(ENOEXEC), 21);
  EXPECT_EQ(error_code_position(EOVERFLOW), 67);
  // ELIBBAD is absent from the table, so it has no position and gets a numbered unknown name.
  EXPECT_EQ(error_code_position(ELIBBAD), std::nullopt);
  EXPECT_EQ(error_code_name(ELIBBAD), "EUNKNOWNERR " + std::to_string(ELIBBAD));
}

}  // namespace
}  // namespace ovra

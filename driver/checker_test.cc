/*
 * Tests the checker by feeding it tokens from the lexer in two runs. With strict checks off,
 * errors surface as Abort or Parse_error and the last record can be inspected. With them on, the
 * scan runs in a child process, where a structure error prints its located line and exits with
 * status 1; one table of cases drives both runs. Further tests cover variable tracking, that
 * transitions never alter earlier records, that keeps_state only skips transitions that would
 * change nothing, check_end, report_error's two behaviours, and releasing a long shared list.
 */
#include "driver/checker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/config.h"
#include "testsupport/child.h"

namespace ovramake {
namespace {

// How a scan stopped: at end of input, on a reported structure error, or on Parse_error.
enum class ending { eof, structure_error, parse_error };

struct checked {
  ending ended = ending::eof;
  scan_record last;  // the record before the token that ended the scan
};

// Runs the checker over text with strict checks off.
checked check(std::string_view text) {
  // config::verifs is a global, so every test that relies on it sets it first.
  config::verifs = false;
  lex_buffer buffer(text_reader(text));
  buffer.set_file_name("mission1.adb");
  scan_state state = initial_state;
  for (;;) {
    token_kind kind = token(buffer);
    // At Eof the final record is returned; the state's kind is not checked.
    if (kind == token_kind::Eof) return {ending::eof, record_of(state)};
    try {
      // A throwing transition leaves state unassigned, so the record returned is the one before
      // the failing token.
      state = transition(state, buffer.lexeme(), kind, buffer.start_position());
    } catch (const Abort&) {
      return {ending::structure_error, record_of(state)};
    } catch (const Parse_error&) {
      return {ending::parse_error, record_of(state)};
    }
  }
}

struct strict_run {
  int status = -1;
  std::string err;
};

// Runs the checker over text with strict checks on, in a child process since a
// structure error ends it: status 1 then, 0 at Eof, 11 on Parse_error.
strict_run check_strict(std::string_view text) {
  // A child process is needed because, with strict checks, a structure error calls exit. Its
  // status and standard error come back in the child's result.
  const ovra::testing::Child_result child = ovra::testing::run_in_child([text] {
    lex_buffer buffer(text_reader(text));
    buffer.set_file_name("mission1.adb");
    config::verifs = true;
    scan_state state = initial_state;
    try {
      for (token_kind kind; (kind = token(buffer)) != token_kind::Eof;) {
        state = transition(state, buffer.lexeme(), kind, buffer.start_position());
      }
    } catch (const Parse_error&) {
      // Distinct statuses tell Parse_error (11) and any other exception (12) apart from a reported
      // error (1) and a clean end (0).
      return 11;
    } catch (...) {
      return 12;
    }
    return 0;
  });
  return {child.status, child.err};
}

// Copies a shared list into a vector, front first, so that EXPECT_EQ can compare it.
template <class T>
std::vector<T> as_vector(const shared_list<T>& list) {
  return std::vector<T>(list.begin(), list.end());
}

// These texts mirror the checker's messages byte for byte; a change to a message there must be
// made here too.
const std::string manual = "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.";
const std::string variables_message =
    "Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du programme "
    "principal.";
std::string nested_message(const std::string& keyword, const std::string& unit) {
  return "Cette " + keyword + " se situe dans le sous-programme " + unit +
         ". Un sous-programme ne doit pas se situer dans un autre sous-programme (en 1ere annee en tout "
         "cas).";
}

// Each case is one source checked both ways. ended, withs and nesting are checked against the
// lenient run; strict_err is checked against the strict run's standard error and is empty where
// nothing is reported.
struct check_case {
  std::string name;
  std::string source;
  ending ended;
  std::vector<std::string> withs;    // of the last record
  std::vector<std::string> nesting;  // of the last record
  std::string strict_err;            // the line on standard error with strict checks
};

// Built once, on first call, and shared by both case-driven tests.
const std::vector<check_case>& check_cases() {
  // Columns in strict_err count from 1 and point at the token reported. In "procedure Mission1 (N
  // : Integer) is" the parenthesis is the 20th character. In "function F return Integer is" the
  // error falls on F at column 10, because the main unit is refused at its name, not its keyword.
  // A missing name is reported at the semicolon, column 46 in "... begin null; end;". Cases like
  // "units left open at the end" reach Eof with their units still in nesting.
  static const std::vector<check_case> cases = {
      {"smallest program", "procedure Mission1 is begin null; end Mission1;", ending::eof, {}, {}, ""},
      {"upper case", "PROCEDURE Mission1 IS BEGIN NULL; END MISSION1;", ending::eof, {}, {}, ""},
      {"with clauses, latest first",
       "with Ada.Text_IO, Ada.Integer_Text_IO; use Ada.Text_IO;",
       ending::eof,
       {"Ada.Integer_Text_IO", "Ada.Text_IO"},
       {},
       ""},
      {"a with clause ends only at another token", "with A; B; use C;", ending::eof, {"B", "A"}, {}, ""},
      {"WITH in capitals", "WITH Pelko; With Tortue;", ending::eof, {"Tortue", "Pelko"}, {}, ""},
      {"first unit a function",
       "function F return Integer is",
       ending::structure_error,
       {},
       {},
       "mission1.adb:1:10: Le programme doit commencer par 'procedure Mission1 is ...'. " + manual + "\n"},
      {"main procedure with parameters",
       "procedure Mission1 (N : Integer) is",
       ending::structure_error,
       {},
       {"mission1"},
       "mission1.adb:1:20: La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 "
       "is ...'. " +
           manual + "\n"},
      {"second top-level procedure",
       "procedure Mission1 is begin null; end Mission1;\nprocedure Autre is",
       ending::structure_error,
       {},
       {},
       "mission1.adb:2:1: Cette procedure n'est pas bien placee. " + manual + "\n"},
      {"second top-level function in capitals",
       "procedure M is begin null; end M; FUNCTION F",
       ending::structure_error,
       {},
       {},
       "mission1.adb:1:35: Cette function n'est pas bien placee. " + manual + "\n"},
      {"variable before a local procedure",
       "procedure M is\n   X : Integer;\n   procedure Aide is",
       ending::structure_error,
       {},
       {"m"},
       "mission1.adb:2:4: " + variables_message + "\n"},
      {"variable with a dotted type, tab before it",
       "procedure M is\n\tX : Pkg.T;\n\tfunction F",
       ending::structure_error,
       {},
       {"m"},
       "mission1.adb:2:2: " + variables_message + "\n"},
      {"only the last of a list of variables counts",
       "procedure M is\n X, Y : Integer;\n procedure P is",
       ending::structure_error,
       {},
       {"m"},
       "mission1.adb:2:5: " + variables_message + "\n"},
      {"variables after the local subprograms pass",
       "procedure M is procedure Aide is Y : Integer; begin null; end Aide; X : Integer; begin null; end M;",
       ending::eof,
       {},
       {},
       ""},
      {"constants and initialised objects are not variables",
       "procedure M is X : constant Integer := 1; Y : array (1 .. 2) of Integer; Z := 5;\n"
       "procedure P is begin null; end P; begin null; end M;",
       ending::eof,
       {},
       {},
       ""},
      {"procedure inside a local procedure",
       "procedure M is\n procedure Affiche_Tab is\n  procedure Inner is",
       ending::structure_error,
       {},
       {"affiche_tab", "m"},
       "mission1.adb:3:3: " + nested_message("procedure", "Affiche_tab") + "\n"},
      {"function inside a declare block",
       "procedure M is begin declare Function F",
       ending::structure_error,
       {},
       {"declare", "m"},
       "mission1.adb:1:30: " + nested_message("function", "Declare") + "\n"},
      {"null record stays open",
       "procedure M is type T is null record; procedure P is",
       ending::structure_error,
       {},
       {"record", "m"},
       "mission1.adb:1:39: " + nested_message("procedure", "Record") + "\n"},
      {"end without name closing a subprogram",
       "procedure M is procedure P is begin null; end;",
       ending::structure_error,
       {},
       {"p", "m"},
       "mission1.adb:1:46: missing identifier.\n"},
      {"begin end without declare in the main",
       "procedure M is begin begin null; end; end M;",
       ending::structure_error,
       {},
       {"m"},
       "mission1.adb:1:37: missing identifier.\n"},
      {"end without name at top level",
       "end;",
       ending::structure_error,
       {},
       {},
       "mission1.adb:1:4: missing identifier.\n"},
      {"declare block closed by end",
       "procedure M is begin declare X : Integer; begin null; end; end M;",
       ending::eof,
       {},
       {},
       ""},
      {"record type closed by end record",
       "procedure M is type T is record X : Integer; end record; begin null; end M;",
       ending::eof,
       {},
       {},
       ""},
      {"end if, end loop, end case",
       "procedure M is begin if X then null; end if; loop null; end loop; end M;",
       ending::eof,
       {},
       {},
       ""},
      {"declaration without body stays open",
       "procedure M is procedure Aide; begin null;",
       ending::eof,
       {},
       {"aide", "m"},
       ""},
      {"mismatched end name",
       "with A; procedure M is procedure P is begin null; end Foo; with B;",
       ending::parse_error,
       {"A"},
       {"p", "m"},
       ""},
      {"end name of an outer unit",
       "procedure M is procedure P is begin null; end M;",
       ending::parse_error,
       {},
       {"p", "m"},
       ""},
      {"end with nothing open", "end X;", ending::parse_error, {}, {}, ""},
      {"end followed by a number", "procedure M is begin null; end 5;", ending::parse_error, {}, {"m"}, ""},
      {"end record with nothing open", "end record;", ending::parse_error, {}, {}, ""},
      {"operator function",
       "procedure M is function \"+\" (A, B : T) return T is",
       ending::parse_error,
       {},
       {"m"},
       ""},
      {"keyword after procedure", "procedure is", ending::parse_error, {}, {}, ""},
      {"units left open at the end",
       "with A; procedure M is procedure P is",
       ending::eof,
       {"A"},
       {"p", "m"},
       ""},
      {"no procedure at all", "with A; use A;\nX : Integer;", ending::eof, {"A"}, {}, ""},
      {"an identifier right after a with clause is taken",
       "with A;\nX : Integer;",
       ending::eof,
       {"X", "A"},
       {},
       ""},
      {"structure error after a with clause",
       "with A.B; function F; with C;",
       ending::structure_error,
       {"A.B"},
       {},
       "mission1.adb:1:20: Le programme doit commencer par 'procedure Mission1 is ...'. " + manual + "\n"},
  };
  return cases;
}

// Each case's ending, and the withs and nesting of the record before the stopping token, must
// match.
TEST(Checker, CasesWithStrictChecksOff) {
  for (const check_case& c : check_cases()) {
    checked got = check(c.source);
    EXPECT_EQ(got.ended, c.ended) << c.name;
    EXPECT_EQ(as_vector(got.last.withs), c.withs) << c.name;
    EXPECT_EQ(as_vector(got.last.nesting), c.nesting) << c.name;
  }
}

TEST(Checker, CasesWithStrictChecksOn) {
  for (const check_case& c : check_cases()) {
    strict_run run = check_strict(c.source);
    // Maps the expected ending to check_strict's status: 1 from report_error's exit, 11 for
    // Parse_error, 0 at Eof.
    int status = c.ended == ending::structure_error ? 1 : c.ended == ending::parse_error ? 11 : 0;
    EXPECT_EQ(run.status, status) << c.name;
    EXPECT_EQ(run.err, c.strict_err) << c.name;
  }
}

TEST(Checker, RecordsTheLastVariableAtDepthOne) {
  checked got = check(
      "procedure M is procedure P is Z : Integer; begin null; end P;\n"
      "  A, B : Integer;\n  X : constant Integer := 1;\nbegin null;\n"
      "exception when E : Constraint_Error => null; end M;");
  ASSERT_EQ(got.ended, ending::eof);
  ASSERT_TRUE(got.last.last_variable);
  EXPECT_EQ(*got.last.last_variable, (source_position{"mission1.adb", 5, 121, 136}));
  EXPECT_TRUE(got.last.main_seen);

  // Z inside P is at depth 2 and nothing follows at depth 1, so no variable is recorded.
  checked none = check("procedure M is procedure P is Z : Integer; begin null; end P; begin null; end M;");
  EXPECT_FALSE(none.last.last_variable);
}

TEST(Checker, TransitionsLeaveEarlierRecordsUntouched) {
  config::verifs = false;
  source_position at{"f.adb", 1, 0, 0};
  // Feeds tokens straight to transition, without the lexer, and keeps each intermediate state to
  // compare afterwards.
  scan_state with_a =
      transition(transition(initial_state, "with", token_kind::Keyword, at), "A", token_kind::Ident, at);
  scan_record before = record_of(with_a);
  scan_state with_b = transition(with_a, "B", token_kind::Ident, at);
  scan_state opened =
      transition(transition(with_b, "declare", token_kind::Keyword, at), "x", token_kind::Ident, at);
  EXPECT_EQ(as_vector(before.withs), std::vector<std::string>{"A"});
  EXPECT_EQ(as_vector(record_of(with_b).withs), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(as_vector(record_of(opened).nesting), std::vector<std::string>{"declare"});
  EXPECT_TRUE(record_of(with_b).nesting.empty());
  EXPECT_TRUE(record_of(initial_state).withs.empty());
  // After "declare" one unit is open, so the identifier x puts the state in Var1.
  EXPECT_EQ(kind_of(opened), state_kind::Var1);
}

// keeps_state spares the transition's call: it may say so only where the
// transition would give back the Base state it was given.
TEST(Checker, KeepsStateOnlyWhereTheTransitionKeepsIt) {
  config::verifs = false;
  source_position at{"f.adb", 1, 0, 0};
  // Records with zero, one and two units open cover each depth that base distinguishes.
  scan_record main_open = initial_record;
  main_open.main_seen = true;
  main_open.nesting = main_open.nesting.push_front("mission1");
  scan_record nested = main_open;
  nested.nesting = nested.nesting.push_front("aide");
  for (const scan_record& record : {initial_record, main_open, nested}) {
    scan_state base = trad_base(record);
    // Each keyword is tried in upper, lower and alternating case. keeps_state sets bit 5 to
    // lower-case the first letter, and the transition compares without regard to case.
    for (const auto& [upper, kind] : keyword_table.entries()) {
      std::string lower = upper, mixed = upper;
      for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
      // Odd positions take the lower-case letter: "BEGIN" becomes "BeGiN".
      for (std::size_t i = 1; i < mixed.size(); i += 2) mixed[i] = lower[i];
      for (const std::string& word : {upper, lower, mixed}) {
        bool structure = lower == "end" || lower == "with" || lower == "declare" || lower == "record" ||
                         lower == "function" || lower == "procedure";
        if (structure) {
          EXPECT_FALSE(keeps_state(base, token_kind::Keyword, word)) << word;
        } else if (keeps_state(base, token_kind::Keyword, word)) {
          scan_state next = detail::transition_rest(base, word, token_kind::Keyword, at);
          EXPECT_EQ(kind_of(next), state_kind::Base) << word;
          // Comparing addresses shows that the transition gave back a state over the very same
          // record, not an equal copy.
          EXPECT_EQ(&record_of(next), &record_of(base)) << word;
        }
      }
    }
  }
}

TEST(Checker, CheckEndClosesOnlyTheInnermostUnit) {
  scan_record record = initial_record;
  record.nesting = record.nesting.push_front("mission1").push_front("aide");
  scan_state closed = check_end(record, "aide");
  EXPECT_EQ(kind_of(closed), state_kind::Base);
  EXPECT_EQ(as_vector(record_of(closed).nesting), std::vector<std::string>{"mission1"});
  // check_end builds a new record, so the record it was given still holds both units.
  EXPECT_EQ(record.depth(), 2u);
  EXPECT_THROW(check_end(record, "mission1"), Parse_error);
  // Names are compared exactly; callers lower-case them first.
  EXPECT_THROW(check_end(record, "Aide"), Parse_error);
  EXPECT_THROW(check_end(initial_record, "aide"), Parse_error);
}

TEST(Checker, ReportErrorThrowsAbortWhenChecksAreOff) {
  config::verifs = false;
  EXPECT_THROW(report_error(source_position{"f.adb", 3, 10, 14}, "message"), Abort);
}

TEST(Checker, ReportErrorExitsWithItsLineWhenChecksAreOn) {
  config::verifs = true;
  // column() turns this position into column 5 here. The regex requires the whole of standard
  // error to be that one line.
  EXPECT_EXIT(report_error(source_position{"dir/f.adb", 3, 10, 14}, "un message."),
              ::testing::ExitedWithCode(1), "^dir/f\\.adb:3:5: un message\\.\n$");
  // EXPECT_EXIT runs the call in a child, but the assignment above ran here, so the global is
  // reset for later tests.
  config::verifs = false;
}

// Standard output and error on one pipe: text still buffered for standard
// output must come out before the error line.
TEST(Checker, ReportErrorFlushesStandardOutputBeforeItsLine) {
  // merged puts both streams on one pipe, so the order of the bytes shows whether standard output
  // was flushed before the error line.
  const ovra::testing::Child_result child = ovra::testing::run_in_child(
      [] {
        config::verifs = true;
        std::fputs("[ovramake] avant ", stdout);
        report_error(source_position{"f.adb", 1, 0, 0}, "m.");
        // Never reached, because report_error exits with status 1 first.
        return 0;
      },
      ovra::testing::Child_output::merged);
  EXPECT_EQ(child.status, 1);
  EXPECT_EQ(child.out, "[ovramake] avant f.adb:1:1: m.\n");
}

TEST(Checker, SharedListFreesLongListsWithoutRecursion) {
  shared_list<std::string> list;
  // A million nodes make a chain long enough that a release nesting one call per node could
  // exhaust the stack.
  for (int i = 0; i < 1000000; ++i) list = list.push_front("x");
  shared_list<std::string> kept = list.rest();
  EXPECT_EQ(list.size(), 1000000u);
  // kept must survive this: it still holds 999999 of the nodes that list held.
  list = shared_list<std::string>();
  EXPECT_EQ(kept.size(), 999999u);
}

}  // namespace
}  // namespace ovramake

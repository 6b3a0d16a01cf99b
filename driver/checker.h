#pragma once
// The structure checker: a state machine over the tokens of a student's main
// Ada source that enforces the course's structure rules and collects the names
// of the with clauses. Records and states are immutable values.

#include <exception>
#include <string>
#include <string_view>

#include "driver/lexeur_ada.h"
#include "driver/shared_list.h"

namespace ovramake {

/// The source leaves the structure the checker follows.
struct Parse_error : std::exception {
  const char* what() const noexcept override { return "Parse_error"; }
};

/// A structure error while strict checks (config::verifs) are off.
struct Abort : std::exception {
  const char* what() const noexcept override { return "Abort"; }
};

/// What the checker knows after a token. Never changed once made: a transition
/// makes a new record, sharing the lists of the old one.
struct scan_record {
  /// Every identifier met in a with clause, as written, the latest first.
  shared_list<std::string> withs;
  /// The open units, innermost first: lower-cased subprogram names, "declare" and "record".
  shared_list<std::string> nesting;
  /// Set at the first top-level "procedure" or "function".
  bool main_seen = false;
  /// Where the identifier of the latest variable declared at depth 1 starts; empty until one is met.
  shared_value<source_position> last_variable;

  /// The number of open units.
  std::size_t depth() const { return nesting.size(); }
};

/// No with name, nothing open, no main unit, no variable.
extern const scan_record initial_record;

/// The checker's seven states.
enum class state_kind {
  Base,          ///< follows the tokens, opening and closing units
  Var1,          ///< an identifier met at depth 1: a colon after it may begin a variable declaration
  Var2,          ///< "identifier :" met at depth 1: a type name after it makes a variable
  Get_procname,  ///< after "procedure" (is_procedure) or "function": awaits the unit's name
  Getis,         ///< after the main procedure's name: a parameter list is refused
  Getend,        ///< after "end": awaits what it closes
  Getact,        ///< inside a with clause: collects package names
};

/// A state with the data it carries: every state its record, Var1 and Var2
/// the identifier's position, Get_procname is_procedure. The record is shared
/// between the states that carry it, so that a change of state alone costs no
/// copy of it. Never changed once made.
struct scan_state {
  state_kind kind = state_kind::Base;
  bool is_procedure = false;                 ///< Get_procname only
  shared_value<source_position> identifier;  ///< Var1 and Var2 only
  shared_value<scan_record> record;          ///< never empty
};

/// Base over the initial record.
extern const scan_state initial_state;

/// The Base state over record.
inline scan_state trad_base(scan_record record) {
  return {state_kind::Base, false, {}, shared_value<scan_record>(std::move(record))};
}
/// The Var1 state for the identifier at identifier.
inline scan_state trad_var1(source_position identifier, scan_record record) {
  return {state_kind::Var1, false, shared_value<source_position>(std::move(identifier)),
          shared_value<scan_record>(std::move(record))};
}
/// The Var2 state for the identifier at identifier.
inline scan_state trad_var2(source_position identifier, scan_record record) {
  return {state_kind::Var2, false, shared_value<source_position>(std::move(identifier)),
          shared_value<scan_record>(std::move(record))};
}
/// The Get_procname state, after "procedure" when is_procedure, else after "function".
inline scan_state trad_get_procname(bool is_procedure, scan_record record) {
  return {state_kind::Get_procname, is_procedure, {}, shared_value<scan_record>(std::move(record))};
}
/// The Getis state over record.
inline scan_state trad_getis(scan_record record) {
  return {state_kind::Getis, false, {}, shared_value<scan_record>(std::move(record))};
}
/// The Getend state over record.
inline scan_state trad_getend(scan_record record) {
  return {state_kind::Getend, false, {}, shared_value<scan_record>(std::move(record))};
}
/// The Getact state over record.
inline scan_state trad_getact(scan_record record) {
  return {state_kind::Getact, false, {}, shared_value<scan_record>(std::move(record))};
}

/// The state's kind.
inline state_kind kind_of(const scan_state& state) { return state.kind; }

/// The record a state carries.
inline const scan_record& record_of(const scan_state& state) { return *state.record; }

/// One transition over a token (its lexeme as written, kind and start): the
/// next state, which carries the new record. Throws Parse_error or Abort, or
/// ends the program through report_error when strict checks are on.
inline scan_state transition(const scan_state& state, std::string_view lexeme, token_kind kind,
                             const source_position& start);

namespace detail {
/// transition for every token that may change the state.
scan_state transition_rest(const scan_state& state, std::string_view lexeme, token_kind kind,
                           const source_position& start);
}  // namespace detail

/// False for the reserved words that may change the Base state (end, with,
/// declare, record, function, procedure), and for a few others that share their
/// length and first letter; true for every other keyword lexeme.
inline bool is_plain_keyword(std::string_view lexeme) {
  // A test on the length and first letter alone sends most keywords, which
  // change nothing, past the transition's call. Setting bit 5 lower-cases a
  // letter, and gives 'e', 'w', ... from no byte but that letter in either case.
  if (lexeme.size() < 3) return true;
  char first = static_cast<char>(lexeme[0] | 0x20);
  switch (lexeme.size()) {
    case 3:
      return first != 'e';
    case 4:
      return first != 'w';
    case 6:
    case 7:
      return first != 'd' && first != 'r';
    case 8:
      return first != 'f';
    case 9:
      return first != 'p';
    default:
      return true;
  }
}

/// True when a token of this kind and lexeme surely leaves state as it is
/// (Base, and a token that is neither a keyword that may open or close a unit
/// nor an identifier at depth 1): most tokens.
inline bool keeps_state(const scan_state& state, token_kind kind, std::string_view lexeme) {
  if (state.kind != state_kind::Base) return false;
  if (kind == token_kind::Keyword) return is_plain_keyword(lexeme);
  return kind != token_kind::Ident || state.record->depth() != 1;
}

inline scan_state transition(const scan_state& state, std::string_view lexeme, token_kind kind,
                             const source_position& start) {
  if (keeps_state(state, kind, lexeme)) return state;
  return detail::transition_rest(state, lexeme, kind, start);
}

/// Closes the innermost open unit when it is named name: Base over the record
/// less that unit. Throws Parse_error when nothing is open or it has another name.
scan_state check_end(const scan_record& record, std::string_view name);

/// A structure error: with config::verifs set, writes "file:line:column: message"
/// on standard error and ends the program with status 1; otherwise throws Abort.
[[noreturn]] void report_error(const source_position& where, std::string_view message);

}  // namespace ovramake

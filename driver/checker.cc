/*
 * Implements the checker's transitions. transition_rest dispatches on the state's kind. base
 * handles a token in the Base state: it opens a unit on declare, record or a subprogram's name,
 * and turns end and with into Getend and Getact. A new record is built only when something it
 * holds changes; otherwise the new state wraps the same shared record. Structure errors go through
 * report_error, which never returns, and a token out of the expected order throws Parse_error.
 */
#include "driver/checker.h"

#include <cstdio>

#include "common/ascii.h"
#include "common/program.h"
#include "driver/config.h"

namespace ovramake {
namespace {

// True when lexeme, lower-cased, is word (which is lower case).
bool is_word(std::string_view lexeme, std::string_view word) {
  if (lexeme.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ovra::lower_ascii(lexeme[i]) != word[i]) return false;
  }
  return true;
}

constexpr std::string_view manual_reference = "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.";

scan_record with_nesting(const scan_record& record, shared_list<std::string> nesting) {
  scan_record next = record;
  next.nesting = std::move(nesting);
  return next;
}

// The state of kind over the record of state, shared.
scan_state same_record(state_kind kind, const scan_state& state, bool is_procedure = false) {
  return {kind, is_procedure, {}, state.record};
}

// Base over the record of state, given the token. When state is itself Base
// and the token changes nothing, state is given back unchanged.
scan_state base(const scan_state& state, std::string_view lexeme, token_kind kind,
                const source_position& start) {
  const scan_record& record = *state.record;
  // Returning state itself keeps the record's identity, so a caller can tell nothing happened.
  // From any other kind, a fresh Base state is made over the same record.
  auto unchanged = [&] {
    return state.kind == state_kind::Base ? state : same_record(state_kind::Base, state);
  };
  if (kind == token_kind::Ident) {
    // With exactly one unit open, an identifier may start a variable declaration, so its position
    // goes into Var1. At other depths it changes nothing.
    if (record.depth() == 1) {
      return {state_kind::Var1, false, shared_value<source_position>(start), state.record};
    }
    return unchanged();
  }
  if (kind != token_kind::Keyword) return unchanged();
  // The length tells the few keywords that matter apart before any comparison.
  bool is_procedure = false;
  switch (lexeme.size()) {
    case 3:
      if (is_word(lexeme, "end")) return same_record(state_kind::Getend, state);
      return unchanged();
    case 4:
      if (is_word(lexeme, "with")) return same_record(state_kind::Getact, state);
      return unchanged();
    case 6:
    case 7:
      // "declare" (7 letters) and "record" (6) open a unit named by the keyword itself. A bare
      // "end;" or "end record" closes it later.
      if (is_word(lexeme, "declare") || is_word(lexeme, "record")) {
        return trad_base(with_nesting(record, record.nesting.push_front(ovra::lower_ascii(lexeme))));
      }
      return unchanged();
    case 8:
      if (!is_word(lexeme, "function")) return unchanged();
      break;
    case 9:
      if (!is_word(lexeme, "procedure")) return unchanged();
      is_procedure = true;
      break;
    default:
      return unchanged();
  }
  // Where a subprogram may start depends on how many units are open. None are open for the main
  // unit, which may appear once, and one for a local subprogram; deeper ones are refused.
  switch (record.depth()) {
    case 0:
      if (!record.main_seen) {
        scan_record next = record;
        next.main_seen = true;
        return trad_get_procname(is_procedure, std::move(next));
      }
      report_error(start, "Cette " + ovra::lower_ascii(lexeme) + " n'est pas bien placee. " +
                              std::string(manual_reference));
    case 1:
      // A variable already declared at depth 1 is reported at its own position, so subprograms
      // must come before the variables.
      if (record.last_variable) {
        report_error(*record.last_variable,
                     "Les VARIABLES doivent etre definies "
                     "dans un sous-programme ou juste avant le begin du programme principal.");
      }
      return same_record(state_kind::Get_procname, state, is_procedure);
    default: {
      std::string unit = record.nesting.front();
      // Upper-cases the first letter only when it is a lower-case ASCII letter: "affiche_tab" is
      // shown as "Affiche_tab".
      unit[0] = (unit[0] >= 'a' && unit[0] <= 'z') ? static_cast<char>(unit[0] - 'a' + 'A') : unit[0];
      report_error(start, "Cette " + ovra::lower_ascii(lexeme) + " se situe dans le sous-programme " + unit +
                              ". Un sous-programme ne doit pas se situer dans un autre sous-programme "
                              "(en 1ere annee en tout cas).");
    }
  }
}

}  // namespace

const scan_record initial_record{};
const scan_state initial_state = trad_base(initial_record);

scan_state check_end(const scan_record& record, std::string_view name) {
  // Callers pass the name lower-cased, as nesting holds it. A mismatch or an empty nesting throws
  // Parse_error instead of reporting.
  if (record.nesting.empty() || record.nesting.front() != name) throw Parse_error();
  return trad_base(with_nesting(record, record.nesting.rest()));
}

scan_state detail::transition_rest(const scan_state& state, std::string_view lexeme, token_kind kind,
                                   const source_position& start) {
  const scan_record& record = *state.record;
  switch (state.kind) {
    case state_kind::Base:
      return base(state, lexeme, kind, start);

    case state_kind::Var1:
      if (kind == token_kind::Colon) return {state_kind::Var2, false, state.identifier, state.record};
      return base(state, lexeme, kind, start);

    case state_kind::Var2: {
      if (kind != token_kind::Ident) return base(state, lexeme, kind, start);
      scan_record next = record;
      // Only a colon followed by an identifier records the variable. In "X : constant" and "X :
      // array" a keyword follows, so they fall back to base and are not variables.
      next.last_variable = state.identifier;
      return trad_base(std::move(next));
    }

    case state_kind::Get_procname: {
      if (kind != token_kind::Ident) throw Parse_error();
      // An empty nesting marks the main unit. Its name opens the first unit and leads to Getis,
      // which refuses a parameter list.
      bool is_main = record.nesting.empty();
      if (is_main && !state.is_procedure) {
        report_error(start, "Le programme doit commencer par 'procedure Mission1 is ...'. " +
                                std::string(manual_reference));
      }
      scan_record next = with_nesting(record, record.nesting.push_front(ovra::lower_ascii(lexeme)));
      if (is_main) return trad_getis(std::move(next));
      return trad_base(std::move(next));
    }

    case state_kind::Getis:
      if (kind == token_kind::Lparen) {
        report_error(
            start,
            "La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 is ...'. " +
                std::string(manual_reference));
      }
      return base(state, lexeme, kind, start);

    case state_kind::Getend:
      switch (kind) {
        case token_kind::Keyword:
          if (is_word(lexeme, "record")) return check_end(record, "record");
          // "end if", "end loop", "end case": the keyword is consumed here.
          return same_record(state_kind::Base, state);
        case token_kind::Ident:
          return check_end(record, ovra::lower_ascii(lexeme));
        case token_kind::Semicolon:
          // A bare "end;" closes only a declare block; anything else open is reported. Because
          // report_error does not return, the default case is not reached from here.
          if (!record.nesting.empty() && record.nesting.front() == "declare") {
            return trad_base(with_nesting(record, record.nesting.rest()));
          }
          report_error(start, "missing identifier.");
        default:
          throw Parse_error();
      }

    case state_kind::Getact:
      switch (kind) {
        case token_kind::Ident: {
          scan_record next = record;
          // Names are kept as written, not lower-cased, and the state stays Getact. So every
          // identifier up to the next other token counts, even after a semicolon.
          next.withs = record.withs.push_front(std::string(lexeme));
          return trad_getact(std::move(next));
        }
        case token_kind::Comma:
        case token_kind::Semicolon:
          return state;
        default:
          return base(state, lexeme, kind, start);
      }
  }
  throw Parse_error();
}

void report_error(const source_position& where, std::string_view message) {
  // With checks off, the caller receives Abort and chooses what follows. With them on, the located
  // line is printed and the program ends.
  if (!config::verifs) throw Abort();
  std::string line = where.file_name + ":" + std::to_string(where.line) + ":" +
                     std::to_string(where.column()) + ": " + std::string(message) + "\n";
  // What the driver printed before the error must come out before its line.
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  ovra::exit_program(1);
}

}  // namespace ovramake

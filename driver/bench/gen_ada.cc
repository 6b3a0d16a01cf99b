// Writes an Ada source of about the asked size for the scan benchmark. The
// default shape is a structurally correct main program: many local procedures
// with their variables, loops, strings with doubled quotes, character literals,
// comments, based and decimal numbers and declare blocks; the main procedure's
// variables come last. The other shapes are a with clause, then one line that
// fills the file: the scan's time and memory must not depend on a line's length.
//
// Usage: ovramake_gen_ada <file> <megabytes> [shape]
//   shapes: program, comment (a comment line of words), comment_no_eol (the
//   same without line end, so read again as source), string (a string literal
//   line), quotes_odd and quotes_even (a string literal of doubled quotes,
//   opening at an odd or an even offset), blanks, dashes (without line end),
//   plus (as many tokens as dashes)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const procedure_text = R"(
   -- Sous-programme %1$d : compte, cumule et affiche.
   procedure Etape_%1$d is
      Compteur : Integer := 16#%2$X#;
      Total    : Float := 1_000.5E-3 * %1$d.25;
      Masque   : Integer := 2#1010_1010#;
      Libelle  : String := "etape ""%1$d"" : ok";
      Lettre   : Character := '%3$c';
      Guillemet : constant Character := '"';
   begin
      for J in 1 .. %4$d loop
         Compteur := Compteur + J * 3; -- cumul
         if Compteur > 1_000_000 then
            Compteur := 0;
         elsif Lettre = 'z' then
            Lettre := 'a';
         end if;
      end loop;
      declare
         Temporaire : Integer := Compteur mod 7;
      begin
         Put_Line (Libelle & Integer'Image (Temporaire) & Guillemet);
         Total := Total + Float (Masque) / 2.0E+1;
      end;
      while Compteur < %4$d loop
         Compteur := Compteur + 1;
      end loop;
   end Etape_%1$d;
)";

// Writes the file's one long line after a with clause: a first part, a
// filler repeated up to the asked size, and a last part.
long long write_line(FILE* out, long long target, const char* first, const char* filler, const char* last) {
  long long written = std::fprintf(out, "with Ada.Text_IO;\n%s", first);
  // Whole runs of the filler at a time: one fprintf per byte would dominate.
  std::string run;
  while (run.size() < 64 * 1024) run += filler;
  long long end = target - static_cast<long long>(std::strlen(last));
  while (written + static_cast<long long>(run.size()) <= end) {
    written += static_cast<long long>(std::fwrite(run.data(), 1, run.size(), out));
  }
  std::size_t rest = static_cast<std::size_t>(end > written ? end - written : 0);
  written += static_cast<long long>(std::fwrite(run.data(), 1, rest, out));
  return written + std::fprintf(out, "%s", last);
}

// The words of the comment and string shapes: none is a reserved word.
constexpr const char* words = "le compteur avance pendant que la valeur monte ";

// A shape of one long line: its first part, its filler, its last part.
struct line_shape {
  const char* name;
  const char* first;
  const char* filler;
  const char* last;
};

constexpr line_shape line_shapes[] = {
    {"comment", "-- ", words, "\n"},
    {"comment_no_eol", "-- ", words, "fin"},
    {"string", "Texte : constant String := \"", words, "\";\n"},
    // The two parities of the opening quote, the count of quotes even in both.
    // quotes_odd ends with an extra line end so that its filler, from offset 46 to the size less
    // 4 bytes, is of even length: with one byte less after it, a last lone quote would pair with
    // the closing one and leave the literal open.
    {"quotes_odd", "Texte : constant String := \"", "\"\"", "\";\n\n"},
    {"quotes_even", "Texte : constant String :=  \"", "\"\"", "\";\n"},
    {"blanks", "", " ", "\n"},
    {"dashes", "", "-", ""},
    {"plus", "", "+", ""},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s <file> <megabytes> [shape]\n", argv[0]);
    return 2;
  }
  long long target = std::atoll(argv[2]) * 1000 * 1000;
  std::string shape = argc == 4 ? argv[3] : "program";
  const line_shape* line = nullptr;
  for (const line_shape& candidate : line_shapes) {
    if (shape == candidate.name) line = &candidate;
  }
  if (shape != "program" && !line) {
    std::fprintf(stderr, "%s: unknown shape %s\n", argv[0], shape.c_str());
    return 2;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  if (line) {
    long long written = write_line(out, target, line->first, line->filler, line->last);
    if (std::fclose(out) != 0) {
      std::perror(argv[1]);
      return 1;
    }
    std::printf("%s: %lld bytes, one %s line\n", argv[1], written, shape.c_str());
    return 0;
  }
  long long written = std::fprintf(out,
                                   "-- Programme genere pour mesurer l'analyse des sources.\n"
                                   "with Ada.Text_IO, Ada.Integer_Text_IO;\n"
                                   "use Ada.Text_IO;\n\n"
                                   "procedure Mission_Banc is\n\n"
                                   "   type Point is record\n"
                                   "      X, Y : Integer;\n"
                                   "   end record;\n");
  int count = 0;
  const char letters[] = "abcdefghijklmnopqrstuvwxyz";
  while (written < target) {
    written += std::fprintf(out, procedure_text, count, count * 31 + 7, letters[count % 26], count % 97 + 3);
    ++count;
  }
  written += std::fprintf(out,
                          "\n   Origine : Point;\n   Nombre  : Integer;\n\nbegin\n"
                          "   Nombre := 0;\n   Origine := (X => 0, Y => 0);\n"
                          "   Etape_0;\n   Etape_%d;\n   Put_Line (\"fin\");\nend Mission_Banc;\n",
                          count - 1);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s: %lld bytes, %d procedures\n", argv[1], written, count);
  return 0;
}

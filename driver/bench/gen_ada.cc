// Writes a structurally correct Ada main program of about the asked size, for
// the scan benchmark: many local procedures with their variables, loops,
// strings with doubled quotes, character literals, comments, based and decimal
// numbers and declare blocks; the main procedure's variables come last.
//
// Usage: ovramake_gen_ada <file> <megabytes>

#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <file> <megabytes>\n", argv[0]);
    return 2;
  }
  long long target = std::atoll(argv[2]) * 1000 * 1000;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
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

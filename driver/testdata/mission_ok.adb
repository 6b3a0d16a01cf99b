-- Mission 3 : dessiner des carres avec la tortue.
with Ada.Text_IO, Ada.Integer_Text_IO;
with Tortue;
use Ada.Text_IO, Ada.Integer_Text_IO;

procedure Mission3 is

   type Point is record
      X, Y : Integer;
   end record;

   Nb_Cotes : constant Integer := 16#04#;

   procedure Affiche_Titre (Titre : in String) is
      Ligne : String (1 .. Titre'Length) := (others => '-');
   begin
      Put_Line (Titre);
      Put_Line (Ligne);
      Put_Line ("Un ""carre"" de cote 1_000.5E-3 : fini");
   end Affiche_Titre;

   function Perimetre (Cote : Integer) return Integer is
      Resultat : Integer := 0;
   begin
      for I in 1 .. Nb_Cotes loop
         Resultat := Resultat + Cote;
      end loop;
      return Resultat;
   end Perimetre;

   -- Les variables du programme principal, apres les sous-programmes.
   Cote   : Integer;
   Depart : Point;
   C      : Character := ''';

begin
   Affiche_Titre ("Carres");
   Get (Cote);
   declare
      P : Integer := Perimetre (Cote);
   begin
      if P > 100 then
         Put (P);
      end if;
   end;
   Depart := (X => 0, Y => 0);
   Tortue.Avancer (Cote);
exception
   when E : Constraint_Error =>
      Put_Line ("Erreur");
end Mission3;

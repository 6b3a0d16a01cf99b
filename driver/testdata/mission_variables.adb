with Ada.Text_IO;
use Ada.Text_IO;

procedure Mission2 is
   Compteur : Integer := 0;

   procedure Affiche is
   begin
      Put_Line ("Bonjour");
   end Affiche;

begin
   Affiche;
end Mission2;

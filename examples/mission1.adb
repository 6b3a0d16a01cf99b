--  Mission 1: the first program of the course. It greets the student and
--  counts to three.

with Ada.Text_IO; use Ada.Text_IO;

procedure Mission1 is

   procedure Saluer is
   begin
      Put_Line ("Bonjour ! Ici Mission 1.");
   end Saluer;

   Total : Integer := 0;

begin
   Saluer;
   for I in 1 .. 3 loop
      Total := Total + I;
      Put_Line ("Etape" & Integer'Image (I));
   end loop;
   Put_Line ("Mission 1 accomplie, total =" & Integer'Image (Total));
end Mission1;

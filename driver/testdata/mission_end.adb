with Ada.Text_IO;
procedure Mission5 is
   procedure Aide is
   begin
      null;
   end;
begin
   Aide;
end Mission5;

with Ada.Text_IO; use Ada.Text_IO;
with Pelko;

procedure Mission4 is
   procedure Dessine_Tab is
      procedure Une_Case is
      begin
         null;
      end Une_Case;
   begin
      Une_Case;
   end Dessine_Tab;
begin
   Dessine_Tab;
end Mission4;

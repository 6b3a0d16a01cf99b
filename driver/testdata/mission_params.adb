with Ada.Text_IO;

procedure Mission1 (N : Integer) is
begin
   Ada.Text_IO.Put_Line ("N");
end Mission1;

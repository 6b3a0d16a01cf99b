with Ada.Float_Text_IO;
procedure Mission6 is
begin
	null;
end Mission6;
procedure Encore is

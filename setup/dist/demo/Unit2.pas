unit Unit2;

{ The Tellwick demo: loads a Tellwick client unit (Tellwick.dcu, or Mutewell.dcu to trace
  nothing) and prints the lines of the demo form's message list (Unit2.dfm) into the running
  Tellwick window, one message each. }

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

uses
  Classes;

type
  TTellwickPrint = function(Text: PAnsiChar): Integer; cdecl;
  TTellwickLastError = function: PAnsiChar; cdecl;

  { The client unit's calls that the demo uses. }
  TTellwickClient = record
    Handle: TLibHandle;
    Print: TTellwickPrint;
    LastError: TTellwickLastError;
  end;

{ Loads the client unit at Path; False when it cannot be loaded or lacks the calls. }
function LoadClientUnit(const Path: string; out Client: TTellwickClient): Boolean;
{ Reads the items of "Lines.Strings = ( ... )" from a form file in text form. }
function ReadFormLines(const FormFile: string; Lines: TStrings): Boolean;
{ The demo: ParamStr(1) names the client unit; returns the program's exit code. }
function RunDemo: Integer;

implementation

uses
  SysUtils, DynLibs;

const
  TELLWICK_OK = 0;

function LoadClientUnit(const Path: string; out Client: TTellwickClient): Boolean;
begin
  Client.Handle := LoadLibrary(Path);
  Result := Client.Handle <> NilHandle;
  if not Result then Exit;
  Client.Print := TTellwickPrint(GetProcAddress(Client.Handle, 'tellwick_print'));
  Client.LastError := TTellwickLastError(GetProcAddress(Client.Handle, 'tellwick_last_error'));
  Result := Assigned(Client.Print) and Assigned(Client.LastError);
end;

{ The Pascal string literal that starts at S[I] ('...' with '' for a quote), or '' if none. }
function QuotedItem(const S: string): string;
var
  I: Integer;
begin
  Result := '';
  I := Pos('''', S);
  if I = 0 then Exit;
  Inc(I);
  while I <= Length(S) do
  begin
    if S[I] = '''' then
    begin
      if (I < Length(S)) and (S[I + 1] = '''') then Inc(I) else Exit;
    end;
    Result := Result + S[I];
    Inc(I);
  end;
end;

function ReadFormLines(const FormFile: string; Lines: TStrings): Boolean;
var
  Form: TStringList;
  I: Integer;
  InList: Boolean;
  Line: string;
begin
  Result := False;
  Form := TStringList.Create;
  try
    try
      Form.LoadFromFile(FormFile);
    except
      on EStreamError do Exit;
    end;
    InList := False;
    for I := 0 to Form.Count - 1 do
    begin
      Line := Trim(Form[I]);
      if not InList then
        InList := Pos('Lines.Strings = (', Line) = 1
      else
      begin
        Lines.Add(QuotedItem(Line));
        if (Length(Line) > 0) and (Line[Length(Line)] = ')') then Break;
      end;
    end;
    Result := Lines.Count > 0;
  finally
    Form.Free;
  end;
end;

function DemoTitle: string;
var
  Stream: TResourceStream;
begin
  Stream := TResourceStream.Create(HInstance, 'DEMOTITLE', RT_RCDATA);
  try
    SetLength(Result, Stream.Size);
    if Stream.Size > 0 then Stream.ReadBuffer(Result[1], Stream.Size);
  finally
    Stream.Free;
  end;
end;

function RunDemo: Integer;
var
  Client: TTellwickClient;
  Lines: TStringList;
  FormFile: string;
  I: Integer;
begin
  WriteLn(DemoTitle);
  if ParamCount < 1 then
  begin
    WriteLn('Usage: Demo PATH-OF-Tellwick.dcu   (start Debugger.exe first)');
    Exit(2);
  end;
  if not LoadClientUnit(ParamStr(1), Client) then
  begin
    WriteLn('Cannot load the client unit ', ParamStr(1), '.');
    Exit(1);
  end;
  FormFile := ExtractFilePath(ParamStr(0)) + 'Unit2.dfm';
  Lines := TStringList.Create;
  try
    if not ReadFormLines(FormFile, Lines) then
    begin
      WriteLn('Cannot read the demo''s messages from ', FormFile, '.');
      Exit(1);
    end;
    for I := 0 to Lines.Count - 1 do
      if Client.Print(PAnsiChar(AnsiString(Lines[I]))) <> TELLWICK_OK then
      begin
        WriteLn('Tellwick: ', Client.LastError());
        Exit(1);
      end;
    WriteLn(Lines.Count, ' messages sent.');
  finally
    Lines.Free;
  end;
  Result := 0;
end;

end.

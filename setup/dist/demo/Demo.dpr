program Demo;

{ Tellwick demo: prints a few trace texts into the running Tellwick window.
  Build:  fpc Demo.dpr
  Run:    ./Demo <library folder>/Tellwick.dcu }

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$R Demo.res}

uses
  Unit2;

begin
  ExitCode := RunDemo;
end.

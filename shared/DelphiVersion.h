#pragma once
// The Delphi version whose Tools menu Setup and Sweeper both work on.

#include <string>

// The first of "2.0", "3.0", "4.0" whose "RootDir" under HKEY_LOCAL_MACHINE
// "SOFTWARE\Borland\Delphi\<version>" is not empty; "5.0" when none has one (untested).
std::string DetectDelphiVersion();

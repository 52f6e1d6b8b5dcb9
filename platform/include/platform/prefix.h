#pragma once
// The emulated machine: a prefix folder that stands for the original machine's disk and
// configuration. Every program and tool honours TELLWICK_PREFIX, read at each call, so tests
// can run in a private prefix each.

#include <string>

namespace plat {

// The prefix folder: $TELLWICK_PREFIX, else ${XDG_DATA_HOME:-$HOME/.local/share}/tellwick.
// Initialises it on first use like a fresh machine (see InitPrefix). No trailing '/'.
std::string PrefixDir();

// Makes sure the prefix holds a fresh machine: the system drive folder, the Windows folder with
// notepad.exe, the program-files folder, and "ProgramFilesDir" in the machine hive naming it.
// Idempotent; safe when several processes initialise one new prefix at once. Returns false with
// a message in *error when the prefix cannot be made.
bool InitPrefix(std::string* error = nullptr);

// What the original calls "C:\": <prefix>/drive_c. No trailing '/'.
std::string SystemDrive();

// Stands in for GetWindowsDirectoryA: <prefix>/drive_c/windows. No trailing '/'.
std::string WindowsDir();

// The program-files folder that "ProgramFilesDir" names on a fresh machine. No trailing '/'.
std::string DefaultProgramFilesDir();

// The folder where the window station keeps its entries and sockets (mode 0700).
std::string WindowStationDir();

}  // namespace plat

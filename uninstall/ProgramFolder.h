#pragma once
// The program folder and its sweep: the files that Setup put there, and nothing else.

#include <string>

// The folder part of a path: everything up to and including its last '/', or empty text when it
// holds none.
std::string FolderPart(const std::string& path);

// Deletes, from the files directly inside programFolder, those that Setup installs there and
// the viewer's log file when logFile names a file directly inside it. Folders, other files and
// files that cannot be deleted (read-only, in use) stay. Then tries once to remove the folder,
// which succeeds only when it is empty. A programFolder that is empty or relative is left alone
// entirely: it would stand for the current folder, which the installation never was.
void SweepProgramFolder(const std::string& programFolder, const std::string& logFile);

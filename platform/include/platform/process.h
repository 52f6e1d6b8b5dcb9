#pragma once
// Stand-in for CreateProcessA with a command line and no application name.

#include <string>

namespace plat {

// Starts commandLine detached and does not wait. The program path is found as the original
// platform finds an unquoted one: at each blank, from the left, the text before it is tried as a
// program file (also with ".exe" appended); a quoted path is taken as it stands. The rest of the
// line after the program is passed to the child as one argument (omitted when empty). Returns
// false, with a sentence in *error, when no program was found or it could not be started.
bool CreateProcessDetached(const std::string& commandLine, std::string* error = nullptr);

// Stands in for GetCurrentProcessId: this process's id, cached (it is asked for every message)
// and taken anew in a forked child.
int CurrentProcessId();

}  // namespace plat

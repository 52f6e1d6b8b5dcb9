#pragma once
// The commands of `tellwick`, each returning the program's exit status.

#include <string>
#include <vector>

#include "tellwick/tellwick.h"

namespace tellwick_cli {

// Prints the last error for a failed status and maps the status to the exit status.
int Report(tellwick_status status);

// path made absolute against our current folder: the viewer would take a relative path from
// its own.
std::string Absolute(const std::string& path);

int PrintWords(const std::vector<std::string>& words);
int PrintStdin();
int Close(bool waitUntilGone, double timeoutSeconds);
int WaitForViewer(double timeoutSeconds);
int SendRaw(const std::string& msg, const std::string& wParam, const std::string& lParam,
            const std::string* text, bool post);

}  // namespace tellwick_cli

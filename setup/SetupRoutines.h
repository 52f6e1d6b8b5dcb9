#pragma once
// Routines that the licence window, the Setup window and the installation run share.

#include <string>

class QWidget;

namespace setup {

// The caption of every box Setup shows, and the application title.
inline constexpr const char* kSetupTitle = "Tellwick Setup";

// Sets the application title, which is also the caption of the standard error box.
void SetApplicationTitle();

// The folder part of Setup's own program path, up to and including the last '/'.
std::string GetSetupDir();

// The folder part of path: everything up to and including its last '/'; empty without one.
std::string FolderPart(const std::string& path);

// A folder text as the folder fields keep it: a '/' appended unless it ends with one, so an empty
// text becomes "/".
std::string WithTrailingSlash(std::string folder);

// An information box with OK.
void ShowInfo(QWidget* parent, const std::string& text);
// An information box with OK and Cancel (OK the default); returns plat::IDOK or IDCANCEL.
int AskOkCancel(QWidget* parent, const std::string& text);
// A question box with Yes and No (Yes the default); returns plat::IDYES or IDNO.
int AskYesNo(QWidget* parent, const std::string& text);

// Starts the Windows folder's notepad.exe on setupDir + "Readme.txt", detached; the outcome is
// not examined and nothing is shown when it cannot be started.
void ShowReadme(const std::string& setupDir);

}  // namespace setup

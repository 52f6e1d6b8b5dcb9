/*
 * Small helpers shared by Setup's windows. They cover folder text on '/'-separated paths, the
 * three message boxes captioned with kSetupTitle, and starting the readme in notepad.
 */
#include "SetupRoutines.h"

#include <QGuiApplication>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/prefix.h"
#include "platform/process.h"

namespace setup {

void SetApplicationTitle() {
    QGuiApplication::setApplicationDisplayName(kSetupTitle);
}

std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    // Example: "/media/setup/setup.exe" gives "/media/setup/", and "setup.exe" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithTrailingSlash(std::string folder) {
    // Example: "/opt/Lib" becomes "/opt/Lib/", while "/opt/Lib/" stays as it is.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string GetSetupDir() {
    return FolderPart(plat::ProgramPath());
}

void ShowInfo(QWidget* parent, const std::string& text) {
    // All three boxes share kSetupTitle, so every box Setup shows has the same caption.
    plat::MessageBox(parent, text, kSetupTitle, plat::MB_OK | plat::MB_ICONINFORMATION);
}

int AskOkCancel(QWidget* parent, const std::string& text) {
    return plat::MessageBox(parent, text, kSetupTitle,
                            plat::MB_OKCANCEL | plat::MB_ICONINFORMATION | plat::MB_DEFBUTTON1);
}

int AskYesNo(QWidget* parent, const std::string& text) {
    return plat::MessageBox(parent, text, kSetupTitle,
                            plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON1);
}

void ShowReadme(const std::string& setupDir) {
    // The readme path goes unquoted after the program, as the command line always had it.
    const std::string commandLine = plat::WindowsDir() + "/notepad.exe " + setupDir + "Readme.txt";
    plat::CreateProcessDetached(commandLine);
}

}  // namespace setup

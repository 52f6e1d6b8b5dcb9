#include "Sweeper.h"

#include <QApplication>
#include <string>

#include "DelphiVersion.h"
#include "InstallFiles.h"
#include "Product.h"
#include "ProgramFolder.h"
#include "RegStrings.h"
#include "ToolsMenu.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {

constexpr const char* kAlreadyCaption = "Uninstall";
constexpr const char* kAlreadyText = "Tellwick already uninstalled. This folder can be deleted";
constexpr const char* kCaption = "Quorix Uninstall";
constexpr const char* kConfirmText =
    "This will completely remove Tellwick from your system. Are you sure you want to continue?";
constexpr const char* kDoneText =
    "Tellwick has been successfully removed. Please manually remove the folder ";

// The folders of the installation, read before the product key goes.
struct Folders {
    std::string library;
    std::string program;
    std::string logFile;
};

int ShowBox(const std::string& text, const char* caption, unsigned type) {
    // Sweeper has no window of its own: the box's owner is whatever window is active.
    return plat::MessageBox(QApplication::activeWindow(), text, caption, type);
}

Folders ReadFolders() {
    Folders folders;
    folders.library = ReadRegString(product::kProductKey, "LibraryPath", "");
    folders.program = FolderPart(ReadRegString(product::kProductKey, "Path", ""));
    folders.logFile = ReadRegString(product::kProductKey, "LogFile", "");
    return folders;
}

// Deletes the client units from the library folder. A relative folder would stand for the
// current folder, which Setup never installs into, so it is left alone.
void DeleteClientUnits(const std::string& libraryFolder) {
    if (libraryFolder.empty() || libraryFolder[0] != '/') return;
    for (const product::CopyEntry& entry : product::kCopyTable) {
        if (entry.folder != product::TargetFolder::Library) continue;
        const std::string path = libraryFolder + std::string(entry.destination);
        if (plat::FileExists(path)) plat::DeleteFile(path);  // a failure is ignored
    }
}

// Deletes the uninstall entry and the product key; the vendor key above it stays.
void DeleteRegistryKeys() {
    plat::RegDeleteKey(plat::HKEY_LOCAL_MACHINE, product::kUninstallKey);
    plat::RegDeleteKey(plat::HKEY_LOCAL_MACHINE, product::kProductKey);
}

}  // namespace

void RunSweeper() {
    if (ReadRegString(product::kProductKey, "LibraryPath", "").empty()) {
        ShowBox(kAlreadyText, kAlreadyCaption, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    if (ShowBox(kConfirmText, kCaption,
                plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2) != plat::IDOK)
        return;
    if (RemoveToolsEntry(DetectDelphiVersion()) == ToolsOutcome::BadCount) return;
    const Folders folders = ReadFolders();
    DeleteClientUnits(folders.library);
    DeleteRegistryKeys();
    SweepProgramFolder(folders.program, folders.logFile);
    ShowBox(kDoneText + ("\"" + folders.program + "\"."), kCaption,
            plat::MB_OK | plat::MB_ICONINFORMATION);
}

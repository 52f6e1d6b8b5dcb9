// The installation run of the Setup window: folders, record, copy table, closing message.

#include <QLineEdit>
#include <QPushButton>

#include "InstallFile.h"
#include "InstallFiles.h"
#include "InstallRecord.h"
#include "SetupRoutines.h"
#include "TellwickSetup.h"
#include "platform/files.h"

namespace setup {
namespace {

constexpr const char* kErrorSummary =
    "At least one error occured during the installation.\n\r\n\rTellwick may be not properly "
    "installed. Please reinstall if you encounter any problems. Refer to the 'Readme.txt' file "
    "for more details.";
constexpr const char* kSuccess =
    "Tellwick successfully installed.\n\r\n\rTellwick is now installed on your Computer. Start "
    "Tellwick using the Delphi Tools menu. Refer to the 'Readme.txt' file for more details.";

}  // namespace

void TfrmSetup::InstallationRun() {
    running_ = true;
    pbAbort->setEnabled(false);
    pbInstall->setEnabled(false);
    plStatus->show();
    plDestDir->hide();
    plStart->hide();
    repaint();  // the status page stays up unpainted otherwise until the first box

    // Enter presses the install button while a folder field still has the focus, so its exit
    // handler has not run: both fields are normalised here as leaving them would.
    efLibraryDestDirExit(efLibraryDestDir);
    efLibraryDestDirExit(efTellwickDestDir);
    const std::string libraryFolder = efLibraryDestDir->text().toStdString();
    const std::string programFolder = efTellwickDestDir->text().toStdString();

    plat::CreateDirectory(libraryFolder);
    plat::CreateDirectory(programFolder);
    WriteRecordBeforeCopy(libraryFolder, programFolder);
    if (!CopyFiles(libraryFolder, programFolder)) {
        ShowInfo(this, kErrorSummary);
        EndSetup();
        return;
    }
    UpdateToolsMenu(DelphiVersion, TransferCount, programFolder);
    WriteRecordAfterCopy(programFolder);
    if (CopyFailed) {
        ShowInfo(this, kErrorSummary);
    } else {
        ShowInfo(this, kSuccess);
        ShowReadme(setupDir_);
    }
    EndSetup();
}

bool TfrmSetup::CopyFiles(const std::string& libraryFolder, const std::string& programFolder) {
    for (const product::CopyEntry& entry : product::kCopyTable) {
        const std::string& folder =
            entry.folder == product::TargetFolder::Library ? libraryFolder : programFolder;
        const std::string source =
            setupDir_ + std::string(product::SourceName(entry, DelphiVersion));
        const std::string destination = folder + std::string(entry.destination);
        switch (InstallFile(this, source, destination)) {
            case CopyOutcome::Copied:
            case CopyOutcome::Kept:
                break;
            case CopyOutcome::Failed:
                CopyFailed = true;
                break;
            case CopyOutcome::Cancelled:
                return false;
        }
    }
    return true;
}

}  // namespace setup

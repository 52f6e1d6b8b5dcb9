/*
 * Decides and performs the copy of one installation file. An existing destination whose age is
 * greater than the source's is copied only after the user answers Yes, and a failed copy offers OK
 * (go on) or Cancel (stop). The outcome tells the caller which of these happened.
 */
#include "InstallFile.h"

#include "SetupRoutines.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace setup {
namespace {

std::string OverwriteQuestion(const std::string& destination) {
    // "\n\r\n\r" puts a blank line between the headline and the question in the box.
    return destination + " already exisits.\n\r\n\r" +
           "The existing file is newer than the file you want to install. " +
           "Do you want to overwrite the existing file anyway?";
}

std::string CopyErrorText(const std::string& source, const std::string& destination) {
    return "An error occured when trying to copy the following file:\n\r\n\rFrom: " + source +
           "\n\r" + "To: " + destination;
}

}  // namespace

CopyOutcome InstallFile(QWidget* parent, const std::string& source,
                        const std::string& destination) {
    // Starts as Yes so that a missing or older destination is copied without any question.
    int answer = plat::IDYES;
    if (plat::FileExists(destination) && plat::FileAge(destination) > plat::FileAge(source))
        answer = AskYesNo(parent, OverwriteQuestion(destination));
    if (answer != plat::IDYES) return CopyOutcome::Kept;
    if (plat::CopyFile(source, destination, false)) return CopyOutcome::Copied;
    // Only OK gives Failed; any other answer from the box counts as Cancel.
    if (AskOkCancel(parent, CopyErrorText(source, destination)) == plat::IDOK)
        return CopyOutcome::Failed;
    return CopyOutcome::Cancelled;
}

}  // namespace setup

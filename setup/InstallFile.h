#pragma once
// Copying one file of the installation, with the overwrite question and the copy-error box.

#include <string>

class QWidget;

namespace setup {

enum class CopyOutcome {
    Copied,     // the source now lies at the destination
    Kept,       // the destination was newer and the user chose to keep it
    Failed,     // the copy failed and the user chose OK to go on
    Cancelled,  // the copy failed and the user chose Cancel: Setup must end at once
};

// Copies source onto destination. When the destination is newer than the source (their DOS
// date-times compared as signed numbers, a missing file counting as -1), asks first whether to
// overwrite it. A failed copy brings the copy-error box with both paths.
CopyOutcome InstallFile(QWidget* parent, const std::string& source, const std::string& destination);

}  // namespace setup

#pragma once
// The installation record: the uninstall entry, the product key's values and the viewer's entry
// in the Delphi Tools menu, written in the three groups of the installation run.

#include <cstdint>
#include <optional>
#include <string>

namespace setup {

// The product's display name in the uninstall entry.
inline constexpr const char* kDisplayName = "Quorix Tellwick 1.02";
// The title of the viewer's Tools-menu entry, by which Setup finds it again.
inline constexpr const char* kToolsTitle = "Quorix Tellwick";

// "SOFTWARE\Borland\Delphi\<version>\Transfer" (HKEY_CURRENT_USER).
std::string TransferKey(const std::string& delphiVersion);

// The Tools-menu count as stored: 0 for an empty text, the number for a decimal whole number
// (optional sign, digits only, within 32 bits), nullopt for anything else.
std::optional<std::int32_t> ParseTransferCount(const std::string& text);

// Before copying: "DisplayName" and "UninstallString" of the uninstall entry, then LibraryPath.
void WriteRecordBeforeCopy(const std::string& libraryFolder, const std::string& programFolder);

// Adds or rewrites the viewer's Tools-menu entry under the Transfer key of delphiVersion.
// transferCount is the count read at start-up, nullopt when the stored count was not a whole
// number: the entries are then counted (Title0, Title1, ... up to the first empty title) and
// "Count" is rewritten with the count found, so that other tools' entries are never overwritten.
void UpdateToolsMenu(const std::string& delphiVersion, std::optional<std::int32_t> transferCount,
                     const std::string& programFolder);

// After the Tools-menu update: "Floating", "LogConnect", "Path", "LogFile".
void WriteRecordAfterCopy(const std::string& programFolder);

}  // namespace setup

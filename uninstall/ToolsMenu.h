#pragma once
// Removal of the viewer's entry from the Delphi Tools menu (the per-user Transfer key).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The Transfer key under HKEY_CURRENT_USER for a Delphi version text ("2.0" ... "5.0").
std::string TransferKey(const std::string& delphiVersion);

// "Count" as a whole decimal number: an optional sign and digits that fit in 32 bits, nothing
// else. nullopt for any other text.
std::optional<std::int32_t> ParseEntryCount(std::string_view text);

// The largest "Count" whose entries are searched and moved. A Tools menu is a few dozen items;
// a larger count is not a menu that Setup could have written, and walking it would take hours.
inline constexpr std::int32_t kMaxToolsEntries = 1000;

enum class ToolsOutcome {
    Done,      // the entry was removed, or there was nothing to remove; the run goes on
    BadCount,  // "Count" is not a whole number: the run ends at once, nothing changed
};

// Removes the last entry titled "Quorix Tellwick" from the Transfer key of delphiVersion, moves
// every later entry down by one, deletes the last entry's values and lowers "Count" by one.
ToolsOutcome RemoveToolsEntry(const std::string& delphiVersion);

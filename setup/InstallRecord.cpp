/*
 * Writes the installation's registry record in three groups and keeps the viewer's single entry in
 * Delphi's Tools-menu Transfer list. ParseTransferCount turns the stored Count into a number or
 * nullopt. UpdateToolsMenu then either trusts that number or counts the TitleN values itself. It
 * reuses the slot that already holds the viewer's title and appends a new slot otherwise.
 */
#include "InstallRecord.h"

#include <charconv>

#include "Product.h"
#include "RegStrings.h"

namespace setup {
namespace {

// Upper bound when entries have to be counted because "Count" is unusable.
constexpr std::int32_t kMaxCountedEntries = 1024;

std::string Indexed(const char* name, std::int32_t index) {
    return name + std::to_string(index);
}

// Counts consecutive titles from Title0 and stops at the first empty one, so entries after a gap
// are not counted.
std::int32_t CountExistingEntries(const std::string& key) {
    std::int32_t n = 0;
    while (n < kMaxCountedEntries && !ReadUserRegString(key, Indexed("Title", n), "").empty()) ++n;
    return n;
}

// The highest index below count whose title is exactly the viewer's, or -1.
std::int32_t FindOwnEntry(const std::string& key, std::int32_t count) {
    // Every slot is scanned and the last match wins, so a duplicate title at a lower index is left
    // alone.
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < count; ++i)
        if (ReadUserRegString(key, Indexed("Title", i), "") == kToolsTitle) found = i;
    return found;
}

}  // namespace

std::string TransferKey(const std::string& delphiVersion) {
    return std::string(product::kDelphiKeyBase) + delphiVersion + "\\Transfer";
}

std::optional<std::int32_t> ParseTransferCount(const std::string& text) {
    // An absent or empty Count means no entries, which puts the entry at slot 0.
    if (text.empty()) return 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;  // from_chars takes a '-' but not a '+'
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // "12" gives 12 and "+7" gives 7. "12a" fails on end != last, "+" fails on first == last, and
    // "99999999999" fails with an out-of-range error.
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

void WriteRecordBeforeCopy(const std::string& libraryFolder, const std::string& programFolder) {
    WriteRegString(product::kUninstallKey, "DisplayName", kDisplayName);
    WriteRegString(product::kUninstallKey, "UninstallString", programFolder + "Sweeper.exe");
    WriteRegString(product::kProductKey, "LibraryPath", libraryFolder);
}

void UpdateToolsMenu(const std::string& delphiVersion, std::optional<std::int32_t> transferCount,
                     const std::string& programFolder) {
    const std::string key = TransferKey(delphiVersion);
    const bool countUsable = transferCount.has_value();
    const std::int32_t m = countUsable ? *transferCount : CountExistingEntries(key);
    std::int32_t n = 0;
    // A negative stored count is treated like zero: slot 0 is written and Count becomes 1.
    if (m <= 0) {
        WriteUserRegString(key, "Count", "1");
    } else {
        n = FindOwnEntry(key, m);
        // Example: Count "3" with Title1 ours gives n = 1 and leaves Count as it is; with no
        // match, n = 3 and Count becomes "4".
        if (n == -1) {
            n = m;
            WriteUserRegString(key, "Count", std::to_string(m + 1));
        } else if (!countUsable) {
            // The count was derived by counting, so it is stored to make Count usable again on the
            // next run.
            WriteUserRegString(key, "Count", std::to_string(m));
        }
    }
    WriteUserRegString(key, Indexed("Title", n), kToolsTitle);
    WriteUserRegString(key, Indexed("WorkingDir", n), programFolder);
    WriteUserRegString(key, Indexed("Path", n), programFolder + "Debugger.exe");
    WriteUserRegString(key, Indexed("Params", n), "");
}

void WriteRecordAfterCopy(const std::string& programFolder) {
    WriteRegString(product::kProductKey, "Floating", "0");
    WriteRegString(product::kProductKey, "LogConnect", "1");
    WriteRegString(product::kProductKey, "Path", programFolder);
    WriteRegString(product::kProductKey, "LogFile", programFolder + "DebugLog.txt");
}

}  // namespace setup

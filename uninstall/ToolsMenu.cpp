#include "ToolsMenu.h"

#include <charconv>
#include <vector>

#include "Product.h"
#include "RegStrings.h"
#include "platform/registry.h"

namespace {

// The four values of one Tools-menu entry, in the order in which they are moved.
constexpr const char* kMovedValues[] = {"Params", "Title", "Path", "WorkingDir"};

std::string EntryValue(const char* name, std::int32_t index) {
    return name + std::to_string(index);
}

// The text of a REG_SZ value read whole: like ReadUserRegString, but without its limit of 253
// characters, so that a long command line or folder moves down intact. Empty text when the value
// is missing or cannot be read.
std::string ReadWholeText(plat::HKEY key, const std::string& name) {
    for (int attempt = 0; attempt < 3; ++attempt) {  // the value may grow between the two calls
        plat::DWORD size = 0;
        if (plat::RegQueryValueEx(key, name, nullptr, nullptr, &size) != plat::ERROR_SUCCESS)
            return {};
        std::vector<std::uint8_t> data(size);
        plat::LONG rc = plat::RegQueryValueEx(key, name, nullptr, data.data(), &size);
        if (rc == plat::ERROR_MORE_DATA) continue;
        if (rc != plat::ERROR_SUCCESS) return {};
        std::string text(data.begin(), data.begin() + size);
        return text.substr(0, text.find('\0'));
    }
    return {};
}

// Copies the four values of entry i + 1 into entry i, for each i from first to last - 1 in
// ascending order.
void MoveEntriesDown(const std::string& transferKey, std::int32_t first, std::int32_t last) {
    plat::HKEY readKey = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, transferKey, 0, plat::KEY_QUERY_VALUE,
                           &readKey) != plat::ERROR_SUCCESS)
        readKey = nullptr;
    for (std::int32_t i = first; i < last; ++i) {
        for (const char* name : kMovedValues) {
            std::string text = readKey ? ReadWholeText(readKey, EntryValue(name, i + 1)) : "";
            WriteUserRegString(transferKey, EntryValue(name, i), text);
        }
    }
    plat::RegCloseKey(readKey);
}

// The index of the last entry titled "Quorix Tellwick", or -1.
std::int32_t FindViewerEntry(const std::string& transferKey, std::int32_t count) {
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (ReadUserRegString(transferKey, EntryValue("Title", i), "") == product::kAppTitle)
            found = i;
    }
    return found;
}

}  // namespace

std::string TransferKey(const std::string& delphiVersion) {
    return product::kDelphiKeyBase + delphiVersion + "\\Transfer";
}

std::optional<std::int32_t> ParseEntryCount(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

ToolsOutcome RemoveToolsEntry(const std::string& delphiVersion) {
    const std::string key = TransferKey(delphiVersion);
    std::int32_t count = 0;
    const std::string countText = ReadUserRegString(key, "Count", "");
    if (!countText.empty()) {
        std::optional<std::int32_t> parsed = ParseEntryCount(countText);
        if (!parsed) return ToolsOutcome::BadCount;
        count = *parsed;
    }
    if (count > kMaxToolsEntries) return ToolsOutcome::Done;  // leave such a menu as it is

    const std::int32_t found = FindViewerEntry(key, count);
    if (found == -1) return ToolsOutcome::Done;

    plat::HKEY transfer = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, key, 0, plat::KEY_SET_VALUE, &transfer) !=
        plat::ERROR_SUCCESS)
        return ToolsOutcome::Done;
    if (found < count - 1) MoveEntriesDown(key, found, count - 1);
    for (const char* name : kMovedValues)
        plat::RegDeleteValue(transfer, EntryValue(name, count - 1));
    plat::RegCloseKey(transfer);
    WriteUserRegString(key, "Count", std::to_string(count - 1));
    return ToolsOutcome::Done;
}

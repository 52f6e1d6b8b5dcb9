#pragma once
// A small reference of the pane's append and trim rule, for checking what the viewer shows
// after a benchmark run. ASCII messages of at most 30000 characters only: the long-message path
// is not used here.

#include <string>
#include <string_view>

namespace bench {

inline constexpr std::string_view kTrimNotice =
    "***** System Limitations: Lines hat to be removed: ";

// Appends a line: the text and CR LF, or CR LF before it when the pane does not end with one.
inline void AppendLine(std::string& pane, std::string_view line) {
    bool atLineStart = pane.empty() || pane.ends_with("\r\n");
    if (!atLineStart) pane += "\r\n";
    pane += line;
    if (atLineStart) pane += "\r\n";
}

// AddMessage for a message of at most 30000 characters.
inline void AddMessage(std::string& pane, std::string_view message) {
    const long t = static_cast<long>(pane.size());
    const long l = static_cast<long>(message.size());
    long removed = 0;
    if (t + l >= 29949) {
        const long k = t - l - 25051;
        if (k > 0) {
            pane.erase(0, static_cast<std::size_t>(k));
            removed = k;
        } else if (k < 0) {
            pane.clear();
            removed = t;
        }
    }
    if (removed > 0) pane.insert(0, std::string(kTrimNotice) + std::to_string(removed) + "\r\n");
    AppendLine(pane, message);
}

}  // namespace bench

// The commands of `tellwick` on the client library.

#include "commands.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "Product.h"
#include "stdin_lines.h"

namespace tellwick_cli {
namespace {

// Exit statuses; they are the same numbers that main's footer lists.
constexpr int kExitOk = 0;
constexpr int kExitNoViewer = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 3;
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Accepts an optional minus sign, then decimal or 0x/0X hex digits; the prefix is dropped because
// std::from_chars does not take it. Empty text, trailing characters or an out-of-range value give
// nullopt, and so does a minus sign for an unsigned T, since from_chars reads the sign only for
// signed types. Example: "-0x1F" becomes "-1F" in base 16, which is -31.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    int base = 10;
    bool negative = !text.empty() && text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    // Needs a digit after the prefix: "0x" alone stays decimal, parses as 0 with "x" left over,
    // and is refused.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::string buf = (negative ? "-" : "") + std::string(digits);
    T value{};
    auto [end, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), value, base);
    if (buf.empty() || ec != std::errc() || end != buf.data() + buf.size()) return std::nullopt;
    return value;
}

// Names match exactly and case-sensitively; anything else must parse as a number.
std::optional<std::uint32_t> ParseMessage(const std::string& msg) {
    struct Named {
        const char* name;
        std::uint32_t number;
    };
    static const Named kNames[] = {
        {"WM_CLOSE", plat::WM_CLOSE},
        {"WM_QUERYENDSESSION", plat::WM_QUERYENDSESSION},
        {"WM_DEBUG_PRINT", product::WM_DEBUG_PRINT},
        {"WM_DEBUG_LOAD", product::WM_DEBUG_LOAD},
        {"WM_DEBUG_SAVE", product::WM_DEBUG_SAVE},
        {"WM_DEBUG_SETLOG", product::WM_DEBUG_SETLOG},
        {"WM_DEBUG_CLEAR", product::WM_DEBUG_CLEAR},
    };
    for (const Named& n : kNames) {
        if (msg == n.name) return n.number;
    }
    return ParseNumber<std::uint32_t>(msg);
}

int UsageError(const std::string& what) {
    std::fprintf(stderr, "tellwick: %s\nRun with --help for more information.\n", what.c_str());
    return kExitUsage;
}

}  // namespace

// TOO_LONG and INVALID count as usage errors because they come from the arguments; TIMEOUT,
// NO_BUFFER, LOCK and SEND_FAILED fall through to 3.
int Report(tellwick_status status) {
    if (status == TELLWICK_OK) return kExitOk;
    std::fprintf(stderr, "tellwick: %s\n", tellwick_last_error());
    switch (status) {
        case TELLWICK_NO_VIEWER:
            return kExitNoViewer;
        case TELLWICK_TOO_LONG:
        case TELLWICK_INVALID:
            return kExitUsage;
        default:
            return kExitFailed;
    }
}

// Returns the path as given when std::filesystem::absolute reports an error.
std::string Absolute(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.string();
}

// Joins the words with one blank, e.g. {"a", "b c"} gives "a b c", and sends the result as a
// single print.
int PrintWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return Report(tellwick_print_n(text.data(), text.size()));
}

int PrintStdin() {
    return Report(ForEachLine(STDIN_FILENO, [](std::string_view line) {
        return tellwick_print_n(line.data(), line.size());
    }));
}

// Returns at once when the close request itself failed or no wait was asked for. Otherwise it
// polls until the window is no longer found; a negative timeout skips the deadline and waits as
// long as it takes.
int Close(bool waitUntilGone, double timeoutSeconds) {
    if (int rc = Report(tellwick_close()); rc != kExitOk || !waitUntilGone) return rc;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (tellwick_viewer_running()) {
        if (timeoutSeconds >= 0 && std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr,
                         "tellwick: the viewer still runs after the close request; it "
                         "may have kept its window open after an error\n");
            return kExitFailed;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return kExitOk;
}

// A negative timeout puts the deadline in the past: there is one check, then status 1 if no viewer
// runs.
int WaitForViewer(double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (!tellwick_viewer_running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "tellwick: no viewer started within %g s\n", timeoutSeconds);
            return kExitNoViewer;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return kExitOk;
}

// All three arguments are parsed before anything is sent, so a bad one ends in a usage error only.
// The result goes to standard output only for a synchronous send that succeeded.
int SendRaw(const std::string& msg, const std::string& wParam, const std::string& lParam,
            const std::string* text, bool post) {
    std::optional<std::uint32_t> number = ParseMessage(msg);
    if (!number) return UsageError("MSG \"" + msg + "\" is neither a number nor a known name");
    std::optional<std::uint64_t> w = ParseNumber<std::uint64_t>(wParam);
    if (!w) return UsageError("WPARAM \"" + wParam + "\" is not a number");
    std::optional<std::int64_t> l = ParseNumber<std::int64_t>(lParam);
    if (!l) return UsageError("LPARAM \"" + lParam + "\" is not a number");
    std::int64_t result = 0;
    int rc = Report(
        tellwick_send(*number, *w, *l, text ? text->c_str() : nullptr, post ? 1 : 0, &result));
    if (rc == kExitOk && !post) std::printf("%lld\n", static_cast<long long>(result));
    return rc;
}

}  // namespace tellwick_cli

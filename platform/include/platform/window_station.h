#pragma once
// Stand-in for top-level windows across processes (FindWindowA, SendMessage, PostMessage,
// BringWindowToTop), client side, toolkit-free. Each registered window has an entry in the
// prefix's window station folder (mode 0700) with its class name, caption and a Unix stream
// socket; the owner side lives in window_host.h.

#include <cstdint>
#include <optional>
#include <string>

namespace plat {

// Window message numbers, with the original's values.
constexpr std::uint32_t WM_NULL = 0;
constexpr std::uint32_t WM_CLOSE = 16;
constexpr std::uint32_t WM_QUERYENDSESSION = 17;
constexpr std::uint32_t WM_USER = 1024;

// A window of some process, as found by FindWindow: the path of its socket. Empty id: no window.
struct WindowId {
    std::string id;
    explicit operator bool() const { return !id.empty(); }
};

// Stands in for FindWindowA(className, caption): a live window whose class and caption both
// match exactly. Entries of dead processes are ignored and removed.
std::optional<WindowId> FindWindow(const std::string& className, const std::string& caption);

// Outcome of a send or post.
enum class SendStatus {
    Ok,
    NoWindow,  // the window's process is gone or its socket refuses
    Timeout,   // the handler did not answer within the time allowed
    Failed,    // any other failure; see SendOutcome::error
};
struct SendOutcome {
    SendStatus status = SendStatus::Failed;
    std::int64_t result = 0;  // the handler's result when status is Ok
    std::string error;        // a sentence saying what failed, when status is not Ok
};

// Stands in for SendMessage: waits for the handler's 64-bit result. timeoutMs < 0 waits as long
// as the owner is alive (the original waits for a busy window); otherwise gives Timeout. The
// connection stays open for the next send to the same window from this process; one the owner
// has closed since is replaced by a new one, once, when the message did not reach the owner.
SendOutcome SendMessage(const WindowId& window, std::uint32_t msg, std::uint64_t wParam,
                        std::int64_t lParam, int timeoutMs = -1);

// Stands in for PostMessage: queues the message and does not wait for the handler.
SendOutcome PostMessage(const WindowId& window, std::uint32_t msg, std::uint64_t wParam,
                        std::int64_t lParam);

// Stands in for BringWindowToTop: asks the owner to raise and activate its window.
bool BringWindowToTop(const WindowId& window);

}  // namespace plat

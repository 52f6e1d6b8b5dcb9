// The C entry points: argument checks, then one delivery through the channel.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Product.h"
#include "channel.h"
#include "split.h"
#include "status.h"
#include "tellwick/tellwick.h"

using tellwick_impl::Channel;
using tellwick_impl::Fail;

namespace {

// Each zero-byte-separated part becomes its own line, cut at TELLWICK_MAX_TEXT without splitting a
// UTF-8 character or a CR LF pair, and each line is sent as its own message. The views point into
// the caller's text, so that text must outlive Deliver. An empty text still yields one empty line,
// so printing "" sends one message.
tellwick_status DeliverText(std::uint32_t msg, std::string_view text) {
    std::vector<std::string_view> lines = tellwick_impl::SplitMessage(text, TELLWICK_MAX_TEXT);
    return Channel::Instance().Deliver(msg, 0, 0, &lines, false, nullptr);
}

// A path travels whole or not at all: a cut path would name another file.
tellwick_status DeliverPath(std::uint32_t msg, const char* path) {
    // A null path fails here, before any connection to the viewer is tried.
    if (!path) return Fail(TELLWICK_INVALID, "No path given (null pointer)");
    std::string_view text(path);
    // Refused rather than split. A path of exactly TELLWICK_MAX_TEXT bytes still passes.
    if (text.size() > TELLWICK_MAX_TEXT) {
        return Fail(TELLWICK_TOO_LONG, "The path of " + std::to_string(text.size()) +
                                           " bytes is longer than the shared buffer carries (" +
                                           std::to_string(TELLWICK_MAX_TEXT) + " bytes)");
    }
    std::vector<std::string_view> lines{text};
    return Channel::Instance().Deliver(msg, 0, 0, &lines, false, nullptr);
}

}  // namespace

extern "C" {

// The value is stored atomically in Channel and applies to later sends from every thread.
void tellwick_set_timeout(int milliseconds) {
    Channel::SetTimeout(milliseconds);
}

int tellwick_timeout(void) {
    return Channel::Timeout();
}

int tellwick_viewer_running(void) {
    return Channel::Instance().ViewerRunning() ? 1 : 0;
}

// Here the length comes from the terminating zero, so this text cannot contain zero bytes. Use
// tellwick_print_n to send several lines in one call.
tellwick_status tellwick_print(const char* text) {
    if (!text) return Fail(TELLWICK_INVALID, "No text given (null pointer)");
    return DeliverText(product::WM_DEBUG_PRINT, text);
}

tellwick_status tellwick_print_n(const char* text, size_t length) {
    // A null pointer with length 0 counts as an empty text. tellwick_print_n(nullptr, 0) therefore
    // sends one empty print instead of failing.
    if (!text && length > 0) return Fail(TELLWICK_INVALID, "No text given (null pointer)");
    return DeliverText(product::WM_DEBUG_PRINT, std::string_view(text ? text : "", length));
}

tellwick_status tellwick_load(const char* path) {
    return DeliverPath(product::WM_DEBUG_LOAD, path);
}

tellwick_status tellwick_save(const char* path) {
    return DeliverPath(product::WM_DEBUG_SAVE, path);
}

tellwick_status tellwick_setlog(const char* path) {
    return DeliverPath(product::WM_DEBUG_SETLOG, path);
}

// No text is passed, so the shared buffer is left unchanged.
tellwick_status tellwick_clear(void) {
    return Channel::Instance().Deliver(product::WM_DEBUG_CLEAR, 0, 0, nullptr, false, nullptr);
}

tellwick_status tellwick_close(void) {
    return Channel::Instance().Deliver(plat::WM_CLOSE, 0, 0, nullptr, false, nullptr);
}

tellwick_status tellwick_send(uint32_t message, uint64_t wparam, int64_t lparam, const char* text,
                              int post, int64_t* result) {
    // Zeroed first, so that every failure path leaves 0 in *result.
    if (result) *result = 0;
    // Without text, any message number goes out as it is and the buffer is untouched.
    if (!text)
        return Channel::Instance().Deliver(message, wparam, lparam, nullptr, post != 0, result);
    std::string_view view(text);
    // Unlike print, an over-long text is refused instead of cut, because the caller's message is
    // sent exactly once.
    if (view.size() > TELLWICK_MAX_TEXT) {
        return Fail(TELLWICK_TOO_LONG, "The text of " + std::to_string(view.size()) +
                                           " bytes is longer than one message carries (" +
                                           std::to_string(TELLWICK_MAX_TEXT) + " bytes)");
    }
    std::vector<std::string_view> lines{view};
    return Channel::Instance().Deliver(message, wparam, lparam, &lines, post != 0, result);
}

}  // extern "C"

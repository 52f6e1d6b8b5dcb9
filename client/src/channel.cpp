// Finding the viewer, writing the shared buffer and sending the message.

#include "channel.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Product.h"
#include "RegStrings.h"
#include "platform/files.h"
#include "platform/prefix.h"
#include "platform/process.h"
#include "split.h"

namespace tellwick_impl {
namespace {

// A found window is looked up again after this long, so that a viewer started anew is found
// even when the old window's address still answers.
constexpr auto kRecheckAfter = std::chrono::seconds(1);

std::string NoViewerText(const std::string& prefix) {
    return std::string("No viewer runs: no window of class \"") + product::kViewerClass +
           "\" with caption \"" + product::kViewerCaption + "\" in the prefix " + prefix +
           "; start Debugger first";
}

}  // namespace

std::atomic<int> Channel::timeoutMs_{10000};

Channel& Channel::Instance() {
    // Never destroyed: clients may print from other threads or atexit handlers until the end.
    static Channel* channel = new Channel;
    return *channel;
}

bool Channel::ViewerRunning() {
    std::lock_guard<std::mutex> guard(mutex_);
    // Connect follows a change of prefix; the window it knew may be gone since, so look again.
    return Connect(false) == TELLWICK_OK && FindViewer() == TELLWICK_OK;
}

tellwick_status Channel::FindViewer() {
    auto found = plat::FindWindow(product::kViewerClass, product::kViewerCaption);
    if (!found || !*found) {
        window_ = {};
        DropBuffer();
        return Fail(TELLWICK_NO_VIEWER, NoViewerText(prefix_));
    }
    if (found->id != window_.id) {
        DropBuffer();
        window_ = *found;
    }
    foundAt_ = std::chrono::steady_clock::now();
    return TELLWICK_OK;
}

bool Channel::MapBuffer() {
    mapping_ = plat::OpenFileMapping(product::kMappingName);
    void* view = mapping_ ? plat::MapViewOfFile(mapping_) : nullptr;
    if (!view) {
        DropBuffer();
        return false;
    }
    view_ = static_cast<char*>(view);
    viewSize_ = std::min<std::size_t>(plat::MappingSize(mapping_), product::kBufferSize);
    return true;
}

tellwick_status Channel::OpenBuffer() {
    if (MapBuffer()) return TELLWICK_OK;
    // The viewer shows its window before it makes the buffer. WM_NULL is answered only once its
    // event loop runs, that is after its start-up; then the buffer is there if it ever will be.
    plat::SendMessage(window_, plat::WM_NULL, 0, 0, Timeout());
    if (!MapBuffer()) {
        return Fail(TELLWICK_NO_BUFFER, std::string("The viewer runs but its shared buffer \"") +
                                            product::kMappingName +
                                            "\" cannot be opened; restart Debugger");
    }
    return TELLWICK_OK;
}

void Channel::DropBuffer() {
    if (view_) plat::UnmapViewOfFile(view_);
    if (mapping_) plat::CloseHandle(mapping_);
    view_ = nullptr;
    mapping_ = nullptr;
    viewSize_ = 0;
}

tellwick_status Channel::Connect(bool needBuffer) {
    // TELLWICK_PREFIX may change between calls: another prefix is another machine.
    if (std::string prefix = plat::PrefixDir(); prefix != prefix_) {
        window_ = {};
        DropBuffer();
        prefix_ = prefix;
    }
    if (!window_ || std::chrono::steady_clock::now() - foundAt_ > kRecheckAfter) {
        if (tellwick_status s = FindViewer(); s != TELLWICK_OK) return s;
    }
    if (needBuffer && !view_) return OpenBuffer();
    return TELLWICK_OK;
}

tellwick_status Channel::SendOnce(std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
                                  const std::string_view* text, bool post, std::int64_t* result) {
    if (text) {
        if (text->size() + 2 > viewSize_) {
            return Fail(TELLWICK_TOO_LONG, "A text of " + std::to_string(text->size()) +
                                               " bytes does not fit into the shared buffer");
        }
        std::memcpy(view_ + 1, text->data(), text->size());
        view_[1 + text->size()] = '\0';
    }
    int timeout = Timeout();
    plat::SendOutcome out = post ? plat::PostMessage(window_, msg, wParam, lParam)
                                 : plat::SendMessage(window_, msg, wParam, lParam, timeout);
    switch (out.status) {
        case plat::SendStatus::Ok:
            if (result) *result = post ? 0 : out.result;
            return TELLWICK_OK;
        case plat::SendStatus::NoWindow:
            return Fail(TELLWICK_NO_VIEWER, NoViewerText(prefix_));
        case plat::SendStatus::Timeout:
            return Fail(TELLWICK_TIMEOUT,
                        "The viewer did not answer message " + std::to_string(msg) + " within " +
                            std::to_string(timeout) + " ms; it may be busy or showing a dialog");
        case plat::SendStatus::Failed:
            break;
    }
    return Fail(TELLWICK_SEND_FAILED,
                "Sending message " + std::to_string(msg) + " to the viewer failed: " + out.error);
}

tellwick_status Channel::SendOne(std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
                                 const std::string_view* text, bool post, std::int64_t* result) {
    tellwick_status s = SendOnce(msg, wParam, lParam, text, post, result);
    if (s != TELLWICK_NO_VIEWER) return s;
    // The window we knew is gone. A viewer started since then has a new window and buffer: the
    // message never reached the old one, so it goes to the new one.
    std::string oldId = window_.id;
    if (FindViewer() != TELLWICK_OK || window_.id == oldId) {
        return Fail(TELLWICK_NO_VIEWER, NoViewerText(prefix_));
    }
    if (s = Connect(text != nullptr); s != TELLWICK_OK) return s;
    return SendOnce(msg, wParam, lParam, text, post, result);
}

tellwick_status Channel::AnnounceOnce() {
    int pid = plat::CurrentProcessId();
    if (announcedPid_ == pid) return TELLWICK_OK;
    announcedPid_ = pid;
    if (ReadRegString(product::kProductKey, "LogConnect", "0") != "1") return TELLWICK_OK;
    // Without a buffer there is no announcing; the message itself may still need none.
    if (Connect(true) != TELLWICK_OK) return TELLWICK_OK;
    std::string line =
        "Client connected: " + plat::ProgramPath() + " (pid " + std::to_string(pid) + ")";
    for (std::string_view piece : SplitMessage(line, TELLWICK_MAX_TEXT)) {
        if (tellwick_status s = SendOne(product::WM_DEBUG_PRINT, 0, 0, &piece, false, nullptr);
            s != TELLWICK_OK) {
            return s;
        }
    }
    return TELLWICK_OK;
}

tellwick_status Channel::Deliver(std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
                                 const std::vector<std::string_view>* texts, bool post,
                                 std::int64_t* result) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (tellwick_status s = Connect(texts != nullptr); s != TELLWICK_OK) return s;
    WriterLockGuard writers(writerLock_, prefix_);
    if (tellwick_status s = writers.Acquire(); s != TELLWICK_OK) return s;
    bool clientMessage = msg >= product::WM_DEBUG_PRINT && msg <= product::WM_DEBUG_CLEAR;
    if (clientMessage) {
        if (tellwick_status s = AnnounceOnce(); s != TELLWICK_OK) return s;
    }
    if (!texts) {
        tellwick_status s = SendOne(msg, wParam, lParam, nullptr, post, result);
        return s == TELLWICK_OK ? Succeed() : s;
    }
    for (const std::string_view& text : *texts) {
        if (tellwick_status s = SendOne(msg, wParam, lParam, &text, post, result);
            s != TELLWICK_OK) {
            return s;
        }
    }
    return Succeed();
}

}  // namespace tellwick_impl

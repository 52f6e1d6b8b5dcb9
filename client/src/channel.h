#pragma once
// The road to the viewer: its window and shared buffer, found once and kept while they live,
// and the delivery of messages under the writers' locks.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_memory.h"
#include "platform/window_station.h"
#include "status.h"
#include "writer_lock.h"

namespace tellwick_impl {

class Channel final {
public:
    static Channel& Instance();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Sends msg once for each text, written to the buffer before its send, in order and without
    // another writer's message between them; with texts null, sends once and leaves the buffer
    // alone. post queues instead of waiting. result receives the last handler's result.
    tellwick_status Deliver(std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
                            const std::vector<std::string_view>* texts, bool post,
                            std::int64_t* result);

    // Whether a viewer's window is found now.
    bool ViewerRunning();

    static void SetTimeout(int ms) { timeoutMs_.store(ms); }
    static int Timeout() { return timeoutMs_.load(); }

private:
    Channel() = default;
    ~Channel() = default;

    tellwick_status Connect(bool needBuffer);
    tellwick_status FindViewer();
    tellwick_status OpenBuffer();
    bool MapBuffer();
    void DropBuffer();
    tellwick_status SendOne(std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
                            const std::string_view* text, bool post, std::int64_t* result);
    tellwick_status SendOnce(std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
                             const std::string_view* text, bool post, std::int64_t* result);
    tellwick_status AnnounceOnce();

    static std::atomic<int> timeoutMs_;

    std::mutex mutex_;
    WriterLock writerLock_;
    std::string prefix_;
    plat::WindowId window_;
    std::chrono::steady_clock::time_point foundAt_;
    plat::HANDLE mapping_ = nullptr;
    char* view_ = nullptr;
    std::size_t viewSize_ = 0;
    int announcedPid_ = 0;
};

}  // namespace tellwick_impl

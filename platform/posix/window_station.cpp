// Client side of the window station: finding windows and messaging them over their sockets.
// The folder layout and the wire format are described in window_station_internal.h.

#include "platform/window_station.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "window_station_internal.h"

namespace plat {
namespace {

using namespace station;

// A bound for post and bring-to-top, which must not hang on an owner whose backlog stays full.
constexpr int kDeliverTimeoutMs = 5000;
constexpr std::streamsize kMaxEntryBytes = 256 * 1024;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<Entry> ReadEntry(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::string text(std::size_t(kMaxEntryBytes), '\0');
    f.read(text.data(), kMaxEntryBytes);
    text.resize(std::size_t(f.gcount()));
    return DecodeEntry(text);
}

SendOutcome Fail(SendStatus status, const std::string& what, const WindowId& window) {
    return {status, 0, what + " (window " + window.id + ")"};
}

// Connects and checks that the owner is this user. On failure *outcome says why.
int Connect(const WindowId& window, int timeoutMs, SendOutcome* outcome) {
    int fd = ConnectUnix(window.id, timeoutMs);
    if (fd < 0) {
        int e = errno;
        if (e == ECONNREFUSED || e == ENOENT || e == ENOTDIR)
            *outcome = Fail(SendStatus::NoWindow,
                            "the window is gone: its process has ended or closed it", window);
        else if (e == EAGAIN || e == EWOULDBLOCK || e == ETIMEDOUT)
            *outcome = Fail(SendStatus::Timeout,
                            "the window's process is not taking messages in time", window);
        else
            *outcome = Fail(SendStatus::Failed,
                            std::string("cannot connect to the window: ") + strerror(e), window);
        return -1;
    }
    if (!PeerIsSameUser(fd)) {
        ::close(fd);
        *outcome = Fail(SendStatus::Failed, "the window belongs to another user", window);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, size -= std::size_t(n);
    }
    return true;
}

// Reads exactly size bytes before the deadline (none: wait while the peer lives). 1 done, 0 the
// peer closed first, -1 the time ran out, -2 an error.
int ReadAll(int fd, void* data, std::size_t size, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    char* p = static_cast<char*>(data);
    while (size > 0) {
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return -1;
            wait = int(left.count());
        }
        pollfd pfd{fd, POLLIN, 0};
        int r = ::poll(&pfd, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -2;
        if (r == 0) return -1;
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return 0;
        if (n < 0) return -2;
        p += n, size -= std::size_t(n);
    }
    return 1;
}

SendOutcome Deliver(const WindowId& window, Kind kind, std::uint32_t msg, std::uint64_t wParam,
                    std::int64_t lParam) {
    SendOutcome out;
    if (!window) return Fail(SendStatus::NoWindow, "no window was given", window);
    Fd fd(Connect(window, kDeliverTimeoutMs, &out));
    if (fd.get() < 0) return out;
    Request req = MakeRequest(kind, msg, wParam, lParam);
    if (!WriteAll(fd.get(), &req, sizeof req))
        return Fail(SendStatus::NoWindow, "the window's process closed the connection", window);
    return {SendStatus::Ok, 0, ""};
}

}  // namespace

std::optional<WindowId> FindWindow(const std::string& className, const std::string& caption) {
    auto dir = StationDir(nullptr);
    if (!dir) return std::nullopt;
    RemoveDeadWindows(*dir);
    std::vector<std::string> ids;
    if (DIR* d = ::opendir(dir->c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".win") == 0)
                ids.push_back(n.substr(0, n.size() - 4));
        }
        ::closedir(d);
    }
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        auto entry = ReadEntry(*dir + "/" + id + ".win");
        if (entry && entry->className == className && entry->caption == caption)
            return WindowId{SocketPath(*dir, id)};
    }
    return std::nullopt;
}

SendOutcome SendMessage(const WindowId& window, std::uint32_t msg, std::uint64_t wParam,
                        std::int64_t lParam, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    SendOutcome out;
    if (!window) return Fail(SendStatus::NoWindow, "no window was given", window);
    Fd fd(Connect(window, timeoutMs, &out));
    if (fd.get() < 0) return out;
    Request req = MakeRequest(Kind::Send, msg, wParam, lParam);
    if (!WriteAll(fd.get(), &req, sizeof req))
        return Fail(SendStatus::NoWindow, "the window's process closed the connection", window);
    int left = timeoutMs;
    if (timeoutMs >= 0) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        left = std::max(0, timeoutMs - int(spent.count()));
    }
    Reply reply;
    switch (ReadAll(fd.get(), &reply, sizeof reply, left)) {
        case 1:
            break;
        case 0:
            return Fail(SendStatus::NoWindow,
                        "the window's process ended or dropped the message before answering",
                        window);
        case -1:
            return Fail(SendStatus::Timeout,
                        "the window did not answer within " + std::to_string(timeoutMs) + " ms",
                        window);
        default:
            return Fail(SendStatus::Failed,
                        std::string("cannot read the answer: ") + strerror(errno), window);
    }
    if (std::memcmp(reply.magic, kReplyMagic, 4) != 0)
        return Fail(SendStatus::Failed, "the window answered with a malformed reply", window);
    return {SendStatus::Ok, reply.result, ""};
}

SendOutcome PostMessage(const WindowId& window, std::uint32_t msg, std::uint64_t wParam,
                        std::int64_t lParam) {
    return Deliver(window, Kind::Post, msg, wParam, lParam);
}

bool BringWindowToTop(const WindowId& window) {
    return Deliver(window, Kind::BringToTop, 0, 0, 0).status == SendStatus::Ok;
}

}  // namespace plat

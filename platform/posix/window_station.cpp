// Client side of the window station: finding windows and messaging them over their sockets.
// The folder layout and the wire format are described in window_station_internal.h.

#include "platform/window_station.h"

#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/process.h"
#include "window_station_internal.h"

namespace plat {
namespace {

using namespace station;

// A bound for post and bring-to-top, which must not hang on an owner whose backlog stays full.
constexpr int kDeliverTimeoutMs = 5000;
constexpr std::streamsize kMaxEntryBytes = 256 * 1024;
constexpr std::size_t kMaxKept = 16;  // windows whose connection is kept
// A kept connection idle this long is not used again: well before the owner closes idle ones
// (after 30 s), so that it never closes one a frame is just being written to.
constexpr auto kKeptIdleLimit = std::chrono::seconds(20);

using Clock = std::chrono::steady_clock;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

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
// peer closed first, -1 the time ran out, -2 an error, -3 the peer closed before reading what
// was sent to it (a Unix socket closed with unread data resets its peer) and nothing came.
int ReadAll(int fd, void* data, std::size_t size, int timeoutMs) {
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
        if (n < 0 && errno == ECONNRESET) return p == data ? -3 : 0;
        if (n == 0) return 0;
        if (n < 0) return -2;
        p += n, size -= std::size_t(n);
    }
    return 1;
}

// Connections kept open after a send for the next send to the same window, one per window, of
// this process only: a forked child does not share its parent's.
struct KeptConnections {
    std::mutex mutex;
    pid_t pid = 0;
    struct Kept {
        int fd;
        Clock::time_point since;
    };
    std::map<std::string, Kept> fds;

    void ForgetParents() {
        if (pid == CurrentProcessId()) return;
        for (auto& [id, kept] : fds) ::close(kept.fd);  // the parent's copies stay open
        fds.clear();
        pid = CurrentProcessId();
    }
};

KeptConnections& Kept() {
    // Never destroyed: sends may come from atexit handlers.
    static auto* kept = new KeptConnections;
    return *kept;
}

// The kept connection to the window, if any and still open; the caller owns it until Keep.
int TakeKept(const std::string& id) {
    KeptConnections& k = Kept();
    int fd = -1;
    {
        std::lock_guard<std::mutex> guard(k.mutex);
        k.ForgetParents();
        auto it = k.fds.find(id);
        if (it == k.fds.end()) return -1;
        fd = it->second.fd;
        const bool stale = Clock::now() - it->second.since > kKeptIdleLimit;
        k.fds.erase(it);
        if (stale) {
            ::close(fd);
            return -1;
        }
    }
    // One the owner has closed since is found out by the next write (EPIPE) or, when the owner
    // closed it with the frame unread, by the read (ECONNRESET); the caller then connects anew.
    return fd;
}

void Keep(const std::string& id, int fd) {
    KeptConnections& k = Kept();
    std::lock_guard<std::mutex> guard(k.mutex);
    k.ForgetParents();
    if (k.fds.size() >= kMaxKept) {
        for (auto& [other, kept] : k.fds) ::close(kept.fd);
        k.fds.clear();
    }
    // Another thread may have kept one meanwhile: one is enough.
    if (!k.fds.emplace(id, KeptConnections::Kept{fd, Clock::now()}).second) ::close(fd);
}

int MillisecondsLeft(Clock::time_point start, int timeoutMs) {
    if (timeoutMs < 0) return -1;
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return std::max(0, timeoutMs - int(spent.count()));
}

// One request and its reply on a connected socket, which is kept for the next send after a
// good reply and closed otherwise. *unsent (when given) is set when the owner had closed the
// connection before reading the frame: the message was not handled and may go again.
SendOutcome Exchange(int fd, const WindowId& window, const Request& req, Clock::time_point start,
                     int timeoutMs, bool* unsent) {
    Fd conn(fd);
    if (!WriteAll(fd, &req, sizeof req)) {
        if (unsent) *unsent = true;
        return Fail(SendStatus::NoWindow, "the window's process closed the connection", window);
    }
    Reply reply;
    int read = ReadAll(fd, &reply, sizeof reply, MillisecondsLeft(start, timeoutMs));
    if (read == -3 && unsent) *unsent = true;
    switch (read) {
        case 1:
            break;
        case 0:
        case -3:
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
    Keep(window.id, conn.release());
    return {SendStatus::Ok, reply.result, ""};
}

// A busy owner that has not read the posts already sent may leave no room for another: a post
// waits for room this long, then fails.
bool CanWriteWithin(int fd, int timeoutMs) {
    pollfd pfd{fd, POLLOUT, 0};
    int r;
    do {
        r = ::poll(&pfd, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (pfd.revents & POLLOUT);
}

SendOutcome Deliver(const WindowId& window, Kind kind, std::uint32_t msg, std::uint64_t wParam,
                    std::int64_t lParam) {
    if (!window) return Fail(SendStatus::NoWindow, "no window was given", window);
    Request req = MakeRequest(kind, msg, wParam, lParam);
    // On the kept connection, so that it comes after this process's earlier sends and before
    // its later ones, as the owner reads one connection in order.
    if (int kept = TakeKept(window.id); kept >= 0) {
        if (CanWriteWithin(kept, kDeliverTimeoutMs) && WriteAll(kept, &req, sizeof req)) {
            Keep(window.id, kept);
            return {SendStatus::Ok, 0, ""};
        }
        ::close(kept);  // closed by the owner: once more on a new connection
    }
    SendOutcome out;
    int fd = Connect(window, kDeliverTimeoutMs, &out);
    if (fd < 0) return out;
    if (!WriteAll(fd, &req, sizeof req)) {
        ::close(fd);
        return Fail(SendStatus::NoWindow, "the window's process closed the connection", window);
    }
    Keep(window.id, fd);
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
    auto start = Clock::now();
    if (!window) return Fail(SendStatus::NoWindow, "no window was given", window);
    Request req = MakeRequest(Kind::Send, msg, wParam, lParam);
    if (int kept = TakeKept(window.id); kept >= 0) {
        bool unsent = false;
        SendOutcome out = Exchange(kept, window, req, start, timeoutMs, &unsent);
        // A kept connection the owner closed before taking the frame: once more on a new one.
        if (!unsent) return out;
    }
    SendOutcome out;
    int fd = Connect(window, MillisecondsLeft(start, timeoutMs), &out);
    if (fd < 0) return out;
    return Exchange(fd, window, req, start, timeoutMs, nullptr);
}

SendOutcome PostMessage(const WindowId& window, std::uint32_t msg, std::uint64_t wParam,
                        std::int64_t lParam) {
    return Deliver(window, Kind::Post, msg, wParam, lParam);
}

bool BringWindowToTop(const WindowId& window) {
    return Deliver(window, Kind::BringToTop, 0, 0, 0).status == SendStatus::Ok;
}

}  // namespace plat

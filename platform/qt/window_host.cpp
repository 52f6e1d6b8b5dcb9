// Owner side of the window station: a registered window's socket, read on the GUI thread by
// socket notifiers, so messages are handled by whatever event loop runs, a modal dialog's too.
// A client keeps its connection and sends frame after frame on it (see
// platform/posix/window_station_internal.h); each is handled in turn, in the order sent. A
// connection that breaks the format, belongs to another user, owes a started frame too long or
// stays idle too long is closed alone.

#include "platform/window_host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include "../posix/window_station_internal.h"

namespace plat {
namespace {

using namespace station;
using Clock = std::chrono::steady_clock;

// A peer must deliver a frame within this time once it has connected or begun the frame.
constexpr auto kReadTimeout = std::chrono::milliseconds(3000);
// A kept connection on which nothing comes for this long is closed; its client reconnects.
constexpr auto kIdleTimeout = std::chrono::seconds(30);
constexpr int kSweepMs = 250;            // how often the timeouts above are checked
constexpr std::size_t kMaxPending = 64;  // new connections still owing their first frame
constexpr std::size_t kMaxKept = 256;    // connections kept between frames
constexpr int kFramesPerWake = 64;       // frames of one connection handled before others' turn

struct Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    char frame[sizeof(Request)] = {};
    std::size_t have = 0;
    bool spoke = false;          // a whole frame has come on it
    int busy = 0;                // how many of its frames are being handled (nested loops)
    bool dead = false;           // to be closed once its handlers have returned
    Clock::time_point waitFrom;  // since when a frame is owed (have > 0 or !spoke) or it idles
};

bool SendReply(int fd, std::int64_t result) {
    Reply reply{};
    std::memcpy(reply.magic, kReplyMagic, 4);
    reply.result = result;
    // The client reads the reply before its next frame, so the socket buffer has room.
    return ::send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(sizeof reply);
}

// The write end of the signal pipe; the handler only writes the signal's number to it.
int signalPipe[2] = {-1, -1};

void OnCloseSignal(int sig) {
    int saved = errno;
    char byte = char(sig);
    ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

}  // namespace

struct WindowHost::Impl {
    WindowHost* q = nullptr;
    QPointer<QWidget> window;
    std::string className, caption;
    Handler handler;
    std::string base;  // "<station folder>/<id>" once registered
    int lockFd = -1, listenFd = -1;
    QSocketNotifier* listenNotifier = nullptr;
    QTimer* sweep = nullptr;
    bool sessionConnected = false;
    std::map<Connection*, std::unique_ptr<Connection>> connections;

    void Accept();
    void Read(Connection* c);
    // Handles one frame; false when the connection is to be closed.
    bool Handle(Connection* c, const Request& req);
    void Release(Connection* c);
    // Release, or, while a handler of c runs, release once it has returned.
    void Drop(Connection* c);
    void Sweep();
    // Closes the oldest connection among those pending (or kept) when there are more than max.
    void Limit(bool pending, std::size_t max);
    void Unregister();
};

void WindowHost::Impl::Accept() {
    for (;;) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // EAGAIN: all taken; anything else is retried by the next notification
        }
        if (!PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto conn = std::make_unique<Connection>();
        Connection* c = conn.get();
        c->fd = fd;
        c->waitFrom = Clock::now();
        c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, q);
        QObject::connect(c->notifier, &QSocketNotifier::activated, q, [this, c] { Read(c); });
        connections[c] = std::move(conn);
        if (!sweep->isActive()) sweep->start();
        // A client writes its frame right after connecting, so it is usually here already;
        // reading it now handles one client's messages in the order it sent them.
        QPointer<WindowHost> alive(q);
        Read(c);
        if (!alive) return;  // a handler destroyed the host
        // Too many peers still owing their first frame: the oldest goes.
        Limit(true, kMaxPending);
    }
}

void WindowHost::Impl::Limit(bool pending, std::size_t max) {
    std::size_t count = 0;
    Connection* oldest = nullptr;
    for (auto& [c, conn] : connections) {
        if (c->spoke == pending) continue;
        ++count;
        if (c->busy == 0 && (!oldest || c->waitFrom < oldest->waitFrom)) oldest = c;
    }
    if (count > max && oldest) Release(oldest);
}

void WindowHost::Impl::Release(Connection* c) {
    auto it = connections.find(c);
    if (it == connections.end()) return;
    c->notifier->setEnabled(false);
    // Deleted later: this may run inside the notifier's own signal.
    c->notifier->deleteLater();
    ::close(c->fd);
    connections.erase(it);
    if (connections.empty()) sweep->stop();
}

void WindowHost::Impl::Sweep() {
    const auto now = Clock::now();
    std::vector<Connection*> late;
    for (auto& [c, conn] : connections) {
        if (c->busy > 0) continue;
        const bool owing = c->have > 0 || !c->spoke;
        if (now - c->waitFrom > (owing ? kReadTimeout : kIdleTimeout)) late.push_back(c);
    }
    for (Connection* c : late) Release(c);
}

void WindowHost::Impl::Drop(Connection* c) {
    if (c->busy == 0) {
        Release(c);
        return;
    }
    // A handler of it still runs (this is its nested loop): it is closed when that returns.
    c->dead = true;
    c->notifier->setEnabled(false);
}

void WindowHost::Impl::Read(Connection* c) {
    // A frame that comes while an earlier frame's handler runs a nested loop (a modal dialog) is
    // handled in that loop, as a window handles messages sent to it during a modal loop.
    if (c->dead) return;
    QPointer<WindowHost> alive(q);
    for (int frames = 0; frames < kFramesPerWake;) {
        ssize_t n = ::recv(c->fd, c->frame + c->have, sizeof c->frame - c->have, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {  // closed (before a whole frame, or between frames), or an error
            Drop(c);
            return;
        }
        if (c->have == 0 && c->spoke) c->waitFrom = Clock::now();  // a new frame begins
        c->have += std::size_t(n);
        if (c->have < sizeof c->frame) return;  // the sweep bounds the wait for the rest
        c->have = 0;
        ++frames;
        auto req = ParseRequest(c->frame);
        if (!req) {
            Drop(c);
            return;
        }
        ++c->busy;
        if (!c->spoke) {
            c->spoke = true;
            // Too many connections kept between frames: the one idle longest goes; its client
            // connects anew for its next message.
            Limit(false, kMaxKept);
        }
        const bool keep = Handle(c, *req);
        if (!alive) return;  // a handler destroyed the host; c went with it
        --c->busy;
        c->waitFrom = Clock::now();
        if (!keep || c->dead) {
            Drop(c);
            return;
        }
        // A sender's next frame follows our reply, so it cannot be here yet: the notifier tells
        // when it comes (posts, which nobody waits for, may already be queued behind).
        if (Kind(req->kind) == Kind::Send) return;
    }
}

bool WindowHost::Impl::Handle(Connection* c, const Request& req) {
    switch (Kind(req.kind)) {
        case Kind::Send:
            return SendReply(c->fd, q->Dispatch(req.msg, req.wParam, req.lParam));
        case Kind::Post:
            q->Dispatch(req.msg, req.wParam, req.lParam);
            return true;
        case Kind::BringToTop:
            if (window) {
                window->raise();
                window->activateWindow();
            }
            return true;
    }
    return false;
}

void WindowHost::Impl::Unregister() {
    for (auto& [c, conn] : connections) {
        delete conn->notifier;
        ::close(conn->fd);
    }
    connections.clear();
    if (base.empty()) return;
    // The entry goes first, so no finder sees a window whose socket is already gone.
    ::unlink((base + ".win").c_str());
    delete listenNotifier;
    listenNotifier = nullptr;
    ::close(listenFd);
    ::unlink((base + ".sock").c_str());
    ::unlink((base + ".lock").c_str());
    ::close(lockFd);
    base.clear();
}

WindowHost::WindowHost(QWidget* window, std::string className, std::string caption)
    : d(std::make_unique<Impl>()) {
    d->q = this;
    d->window = window;
    d->className = std::move(className);
    d->caption = std::move(caption);
    if (window) window->setWindowTitle(QString::fromLocal8Bit(d->caption.c_str()));
}

WindowHost::~WindowHost() {
    d->Unregister();
}

bool WindowHost::Register(std::string* error) {
    if (!d->base.empty()) return true;
    auto dir = StationDir(error);
    if (!dir) return false;
    std::string base;
    int lockFd = -1;
    // A finder sweeping dead windows can take a lock file in the instant between its creation
    // and our lock; a fresh id then does.
    for (int attempt = 0; attempt < 3 && lockFd < 0; ++attempt) {
        base = *dir + "/" + NewWindowId();
        lockFd = HoldOwnerLock(base, error);
    }
    if (lockFd < 0) return false;
    int listenFd = ListenUnix(base + ".sock");
    if (listenFd < 0 || ::fcntl(listenFd, F_SETFL, O_NONBLOCK) != 0) {
        if (error)
            *error = "cannot listen on the window socket " + base + ".sock: " + strerror(errno);
    } else if (WriteEntry(base, Entry{::getpid(), d->className, d->caption}, error)) {
        d->base = base;
        d->lockFd = lockFd;
        d->listenFd = listenFd;
        d->listenNotifier = new QSocketNotifier(listenFd, QSocketNotifier::Read, this);
        d->sweep = new QTimer(this);
        d->sweep->setInterval(kSweepMs);
        connect(d->sweep, &QTimer::timeout, this, [this] { d->Sweep(); });
        connect(d->listenNotifier, &QSocketNotifier::activated, this, [this] { d->Accept(); });
        return true;
    }
    if (listenFd >= 0) ::close(listenFd);
    ::unlink((base + ".sock").c_str());
    ::unlink((base + ".lock").c_str());
    ::close(lockFd);
    return false;
}

const std::string& WindowHost::ClassName() const {
    return d->className;
}

void WindowHost::SetCaption(const std::string& caption) {
    d->caption = caption;
    if (d->window) d->window->setWindowTitle(QString::fromLocal8Bit(caption.c_str()));
    // A failed rewrite keeps the old entry whole; the window stays findable under it.
    if (!d->base.empty()) WriteEntry(d->base, Entry{::getpid(), d->className, caption}, nullptr);
}

const std::string& WindowHost::Caption() const {
    return d->caption;
}

WindowId WindowHost::Id() const {
    return WindowId{d->base.empty() ? "" : d->base + ".sock"};
}

void WindowHost::SetHandler(Handler handler) {
    d->handler = std::move(handler);
}

std::int64_t WindowHost::Dispatch(std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam) {
    if (d->handler) {
        if (auto result = d->handler(msg, wParam, lParam)) return *result;
    }
    if (msg == WM_CLOSE) {
        if (d->window) d->window->close();
        return 0;
    }
    return msg == WM_QUERYENDSESSION ? 1 : 0;
}

void WindowHost::InstallCloseSignals() {
    static QPointer<WindowHost> target;
    static QPointer<QSocketNotifier> notifier;
    target = this;
    if (signalPipe[0] < 0) {
        if (::pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
        struct sigaction sa {};
        sa.sa_handler = OnCloseSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    }
    delete notifier;
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char buf[64];
        ssize_t n = ::read(signalPipe[0], buf, sizeof buf);
        // One close request per wake-up: several signals at once ask for the same thing.
        if (n > 0 && target) target->Dispatch(WM_CLOSE, 0, 0);
    });
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app && !d->sessionConnected) {
        d->sessionConnected = true;
        connect(
            app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) {
                if (Dispatch(WM_QUERYENDSESSION, 0, 0) == 0) manager.cancel();
            },
            Qt::DirectConnection);
    }
}

void PostQuitMessage(int exitCode) {
    // Queued: the request is carried out by the loop once it runs, also when none runs yet.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

}  // namespace plat
// The header lives outside this target's source list, so its moc output is compiled here.
#include "platform/moc_window_host.cpp"

// Owner side of the window station: a registered window's socket, read on the GUI thread by
// socket notifiers, so messages are handled by whatever event loop runs, a modal dialog's too.
// Each connection carries one frame (see platform/posix/window_station_internal.h); a connection
// that breaks the format, belongs to another user or stays silent too long is closed alone.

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
#include <cstring>
#include <map>

#include "../posix/window_station_internal.h"

namespace plat {
namespace {

using namespace station;

constexpr int kReadTimeoutMs = 3000;     // a peer must deliver its frame within this time
constexpr std::size_t kMaxPending = 64;  // connections still reading their frame

struct Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* timer = nullptr;
    char frame[sizeof(Request)] = {};
    std::size_t have = 0;
    std::uint64_t serial = 0;
};

void SendReply(int fd, std::int64_t result) {
    Reply reply{};
    std::memcpy(reply.magic, kReplyMagic, 4);
    reply.result = result;
    // The reply fits an empty socket buffer; a client that left already is no concern.
    ssize_t ignored = ::send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)ignored;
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
    bool sessionConnected = false;
    std::uint64_t serials = 0;
    std::map<Connection*, std::unique_ptr<Connection>> connections;

    void Accept();
    void Read(Connection* c);
    // Stops watching c and hands back its descriptor (to answer), or closes it (fd < 0 result).
    int Release(Connection* c, bool keepFd);
    void Handle(int fd, const Request& req);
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
        c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, q);
        c->timer = new QTimer(q);
        c->timer->setSingleShot(true);
        QObject::connect(c->notifier, &QSocketNotifier::activated, q, [this, c] { Read(c); });
        QObject::connect(c->timer, &QTimer::timeout, q, [this, c] { Release(c, false); });
        c->timer->start(kReadTimeoutMs);
        c->serial = ++serials;
        std::uint64_t serial = c->serial;
        connections[c] = std::move(conn);
        // A client writes its frame right after connecting, so it is usually here already;
        // reading it now handles one client's messages in the order it sent them.
        QPointer<WindowHost> alive(q);
        Read(c);
        if (!alive) return;  // a handler destroyed the host
        // Too many peers still owing their frame: this one, which did not send at once, goes.
        // (c may be gone by now, and its address reused by a newer connection.)
        auto it = connections.find(c);
        if (connections.size() > kMaxPending && it != connections.end() &&
            it->second->serial == serial)
            Release(c, false);
    }
}

int WindowHost::Impl::Release(Connection* c, bool keepFd) {
    auto it = connections.find(c);
    if (it == connections.end()) return -1;
    c->notifier->setEnabled(false);
    c->timer->stop();
    // Deleted later: this may run inside the notifier's or the timer's own signal.
    c->notifier->deleteLater();
    c->timer->deleteLater();
    int fd = c->fd;
    connections.erase(it);
    if (keepFd) return fd;
    ::close(fd);
    return -1;
}

void WindowHost::Impl::Read(Connection* c) {
    ssize_t n = ::recv(c->fd, c->frame + c->have, sizeof c->frame - c->have, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {  // closed before a whole frame, or an error
        Release(c, false);
        return;
    }
    c->have += std::size_t(n);
    if (c->have < sizeof c->frame) return;
    auto req = ParseRequest(c->frame);
    if (!req) {
        Release(c, false);
        return;
    }
    int fd = Release(c, true);
    Handle(fd, *req);
}

void WindowHost::Impl::Handle(int fd, const Request& req) {
    // Nothing of this object is touched after the handler: it may destroy the host.
    switch (Kind(req.kind)) {
        case Kind::Send: {
            std::int64_t result = q->Dispatch(req.msg, req.wParam, req.lParam);
            SendReply(fd, result);
            ::close(fd);
            break;
        }
        case Kind::Post:
            ::close(fd);
            q->Dispatch(req.msg, req.wParam, req.lParam);
            break;
        case Kind::BringToTop:
            ::close(fd);
            if (window) {
                window->raise();
                window->activateWindow();
            }
            break;
    }
}

void WindowHost::Impl::Unregister() {
    for (auto& [c, conn] : connections) {
        delete conn->notifier;
        delete conn->timer;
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

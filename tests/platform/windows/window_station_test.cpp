// The window station between real processes: window_owner registers a window in a Qt event loop
// (offscreen) and this test finds it and messages it over its socket.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <random>

#include "platform/prefix.h"
#include "platform/window_station.h"
#include "test_support.h"
#include "window_test_messages.h"

using namespace testing_support;

namespace {

// The class name and caption passed on window_owner's command line; FindWindow must match both
// exactly to find it.
const std::string kClass = "TestOwnerClass";
const std::string kCaption = "Test Owner Caption";

// Each test gets its own prefix, so the station folder starts empty. Members are destroyed in
// reverse order, so the owner child goes before the prefix does.
class WindowStation : public ::testing::Test {
protected:
    // Blocks until window_owner prints its first line, which must start with "ready "; the rest,
    // from offset 6, is the window id. For example, "ready /p/s" gives the id "/p/s". A failed
    // ASSERT here only leaves Start, so the calling test goes on with an empty id.
    void Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {BinPath("window_owner"), kClass, kCaption};
        argv.insert(argv.end(), extra.begin(), extra.end());
        owner = std::make_unique<Child>(argv);
        std::string line = owner->ReadLine();
        ASSERT_EQ(line.rfind("ready ", 0), 0u) << "the owner did not start: " << line;
        id = plat::WindowId{line.substr(6)};
    }
    // Sends are limited to 20 s by default; the tests pass -1 where the failure must come from the
    // socket rather than a timeout.
    plat::SendOutcome Send(std::uint32_t msg, std::uint64_t w = 0, std::int64_t l = 0,
                           int timeoutMs = 20000) {
        return plat::SendMessage(id, msg, w, l, timeoutMs);
    }
    // Uses a non-fatal check, so a failed send is recorded and whatever result the outcome holds
    // is returned.
    std::int64_t Result(std::uint32_t msg, std::uint64_t w = 0, std::int64_t l = 0) {
        auto out = Send(msg, w, l);
        EXPECT_EQ(out.status, plat::SendStatus::Ok) << out.error;
        return out.result;
    }
    // Asks until the answer is want or 10 s have passed; the last answer.
    std::int64_t AwaitResult(std::uint32_t msg, std::int64_t want) {
        // The first try is made at once, with no sleep. After that come up to 999 more, 10 ms
        // apart.
        std::int64_t got = -1;
        for (int i = 0; i < 1000 && got != want; ++i) {
            if (i) usleep(10000);
            got = Result(msg);
        }
        return got;
    }
    // Only the entry names are returned; the tests use them to check that an ended owner leaves
    // nothing behind.
    std::vector<std::string> StationFiles() {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(plat::WindowStationDir()))
            names.push_back(e.path().filename());
        return names;
    }

    ScopedPrefix prefix;
    std::unique_ptr<Child> owner;
    plat::WindowId id;
};

// Matching is exact in both fields: a different letter case, a prefix of the class or an empty
// caption all miss.
TEST_F(WindowStation, FindsOnlyTheWindowWhoseClassAndCaptionBothMatch) {
    Start();
    auto found = plat::FindWindow(kClass, kCaption);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id.id);
    struct Case {
        const char* what;
        std::string className, caption;
    } misses[] = {
        {"another class with the same caption", "TOtherClass", kCaption},
        {"the same class with another caption", kClass, "Other Caption"},
        {"a caption differing in case", kClass, "test owner caption"},
        {"a class name prefix", "TestOwner", kCaption},
        {"an empty caption", kClass, ""},
    };
    for (auto& c : misses) EXPECT_FALSE(plat::FindWindow(c.className, c.caption)) << c.what;
}

// Making the folder 0755 must hide the existing entry and make a new registration fail. Restoring
// 0700 brings the entry back, which shows it was refused, not deleted.
TEST_F(WindowStation, AStationFolderOthersCouldReachIsNotUsed) {
    Start();
    std::string dir = plat::WindowStationDir();
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_FALSE(plat::FindWindow(kClass, kCaption)) << "another user could forge this entry";
    // With --quit-early 0, a second owner that did register would exit with 0, which keeps it
    // apart from the refusal code 3.
    auto second =
        testing_support::Run({BinPath("window_owner"), kClass, "second", "--quit-early", "0"});
    EXPECT_EQ(second.exitCode, 3) << "registering in an open folder must fail";
    EXPECT_NE(second.err.find("0700"), std::string::npos) << second.err;
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    EXPECT_TRUE(plat::FindWindow(kClass, kCaption));
}

TEST_F(WindowStation, SendAnswersWithTheHandlersSixtyFourBitResult) {
    Start();
    EXPECT_EQ(Result(kAdd, 40, 2), 42);
    // 2^40 - 5 shows that wParam is not cut to 32 bits and that lParam keeps its sign.
    EXPECT_EQ(Result(kAdd, 1ull << 40, -5), (1ll << 40) - 5);
    EXPECT_EQ(Result(kAdd, 0, -(1ll << 62)), -(1ll << 62));
    // Messages without a handler of their own get the default answers.
    EXPECT_EQ(Result(plat::WM_QUERYENDSESSION), 1);
    EXPECT_EQ(Result(plat::WM_USER + 500), 0);
}

TEST_F(WindowStation, PostsAreHandledInOrderWithoutWaiting) {
    Start();
    // The owner is busy for a while; posts still return at once (a send would wait).
    ASSERT_EQ(plat::PostMessage(id, kBusy, 3000, 0).status, plat::SendStatus::Ok);
    for (int digit = 1; digit <= 5; ++digit) {
        auto out = plat::PostMessage(id, kRecord, std::uint64_t(digit), 0);
        ASSERT_EQ(out.status, plat::SendStatus::Ok) << out.error;
    }
    // The owner is still inside its 3000 ms kBusy, so a 200 ms send times out. The later 20 s send
    // then sees the five posts handled in posting order: 12345.
    auto early = Send(kRecorded, 0, 0, 200);
    EXPECT_EQ(early.status, plat::SendStatus::Timeout) << "the owner was not busy";
    EXPECT_FALSE(early.error.empty());
    EXPECT_EQ(Result(kRecorded), 12345);
}

TEST_F(WindowStation, MessagesAreHandledWhileAModalDialogRuns) {
    Start();
    // The dialog is opened by a post, so the test thread is not held by its nested loop.
    ASSERT_EQ(plat::PostMessage(id, kOpenModal, 0, 0).status, plat::SendStatus::Ok);
    // A count of 1 means the dialog's loop is running; the sends, the post and the caption change
    // below are all handled inside it.
    ASSERT_EQ(AwaitResult(kModalOpen, 1), 1);
    EXPECT_EQ(Result(kAdd, 2, 3), 5);
    ASSERT_EQ(plat::PostMessage(id, kRecord, 7, 0).status, plat::SendStatus::Ok);
    EXPECT_EQ(Result(kRecorded), 7);
    EXPECT_EQ(Result(kSetCaption, 1), 1);
    EXPECT_TRUE(plat::FindWindow(kClass, "renamed 1"));
    // A send whose handler runs the dialog waits for it; the dialog is closed by another send
    // handled inside the dialog's own loop.
    auto modal = std::async(std::launch::async, [&] { return Send(kOpenModal); });
    // A count of 2 means the async send's handler is now inside the second dialog. The send cannot
    // return until that dialog closes.
    ASSERT_EQ(AwaitResult(kModalOpen, 2), 2);
    EXPECT_EQ(Result(kCloseModal), 1);  // the inner dialog
    auto out = modal.get();
    ASSERT_EQ(out.status, plat::SendStatus::Ok) << out.error;
    // The handler that ran the inner dialog answers kModalClosed (77) once its dialog ends.
    EXPECT_EQ(out.result, kModalClosed);
    EXPECT_EQ(Result(kCloseModal), 1);  // the first dialog
    // A count of 0 shows that both nested loops have ended.
    EXPECT_EQ(AwaitResult(kModalOpen, 0), 0);
}

TEST_F(WindowStation, CaptionChangesAreSeenByFind) {
    Start();
    EXPECT_EQ(Result(kSetCaption, 9), 1);
    auto found = plat::FindWindow(kClass, "renamed 9");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id.id);
    EXPECT_FALSE(plat::FindWindow(kClass, kCaption));
}

TEST_F(WindowStation, BringWindowToTopActivatesTheOwnersWindow) {
    Start();
    // The owner's window must start inactive; otherwise the check after BringWindowToTop would
    // prove nothing.
    ASSERT_EQ(AwaitResult(kIsActive, 0), 0) << "another window should be in front";
    EXPECT_TRUE(plat::BringWindowToTop(id));
    EXPECT_EQ(AwaitResult(kIsActive, 1), 1);
}

TEST_F(WindowStation, WorksInAPrefixWhosePathIsTooLongForASocketAddress) {
    // The extra 120-character folder level pushes the socket path past what a sockaddr_un can
    // hold.
    std::string deep = prefix.path() + "/" + std::string(120, 'd');
    std::filesystem::create_directories(deep);
    // The override stays in effect for the rest of the test, covering both the owner started below
    // and this process's lookups.
    ScopedEnv env("TELLWICK_PREFIX", deep);
    Start();
    // The id is longer than sun_path, so the id itself could not be used as a socket address, yet
    // find and send must still work.
    EXPECT_GT(id.id.size(), sizeof(sockaddr_un::sun_path));
    EXPECT_TRUE(plat::FindWindow(kClass, kCaption));
    EXPECT_EQ(Result(kAdd, 1, 2), 3);
}

TEST_F(WindowStation, AKilledOwnerFailsTheNextSendAndItsEntryIsRemoved) {
    Start();
    ASSERT_EQ(Result(kAdd, 1, 1), 2);
    kill(owner->pid(), SIGKILL);
    // Wait reports -1 for a child ended by a signal.
    EXPECT_EQ(owner->Wait(), -1);
    auto out = Send(kAdd, 1, 1, -1);  // no timeout: the failure must come from the dead socket
    EXPECT_EQ(out.status, plat::SendStatus::NoWindow);
    EXPECT_NE(out.error.find("gone"), std::string::npos) << out.error;
    EXPECT_EQ(plat::PostMessage(id, kRecord, 1, 0).status, plat::SendStatus::NoWindow);
    EXPECT_FALSE(plat::BringWindowToTop(id));
    EXPECT_FALSE(plat::FindWindow(kClass, kCaption));
    // The streamed message is built only on failure, when the list is not empty, so front() names
    // a leftover entry.
    EXPECT_TRUE(StationFiles().empty()) << StationFiles().front();
}

TEST_F(WindowStation, ASendInFlightEndsWhenTheOwnerIsKilled) {
    Start();
    // The owner's GUI thread is blocked for 60 s, so the send below cannot be answered before the
    // kill.
    ASSERT_EQ(plat::PostMessage(id, kBusy, 60000, 0).status, plat::SendStatus::Ok);
    auto pending = std::async(std::launch::async, [&] { return Send(kAdd, 1, 1, -1); });
    // After 300 ms the send is still waiting; the kill must end it with NoWindow rather than leave
    // it waiting out the 60 s.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "a send to a busy window waits";
    kill(owner->pid(), SIGKILL);
    auto out = pending.get();
    EXPECT_EQ(out.status, plat::SendStatus::NoWindow);
    EXPECT_FALSE(out.error.empty());
}

struct CloseCase {
    const char* name;
    // 0 means the case sends WM_CLOSE instead of sending a signal.
    int signal;  // 0: a WM_CLOSE send
};

// Lets gtest print the case by its name instead of as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseRequest : public WindowStation, public ::testing::WithParamInterface<CloseCase> {};

// Whether the request comes as a WM_CLOSE send or as SIGTERM, SIGINT or SIGHUP, the owner must
// print "close", exit with 0 and remove its entry.
TEST_P(CloseRequest, ReachesTheOwnerAsWmCloseAndRemovesItsEntry) {
    Start();
    if (GetParam().signal) {
        kill(owner->pid(), GetParam().signal);
    } else {
        auto out = Send(plat::WM_CLOSE);
        ASSERT_EQ(out.status, plat::SendStatus::Ok) << out.error;
        // A handled WM_CLOSE answers 0.
        EXPECT_EQ(out.result, 0);
    }
    EXPECT_EQ(owner->ReadLine(), "close");
    EXPECT_EQ(owner->Wait(), 0) << "the owner should end by closing its window";
    EXPECT_FALSE(plat::FindWindow(kClass, kCaption));
    EXPECT_TRUE(StationFiles().empty());
}

// The generator gives each instance the case name as its suffix, for example .../Sigterm.
INSTANTIATE_TEST_SUITE_P(Requests, CloseRequest,
                         ::testing::Values(CloseCase{"WmClose", 0}, CloseCase{"Sigterm", SIGTERM},
                                           CloseCase{"Sigint", SIGINT},
                                           CloseCase{"Sighup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PostQuitMessage, EndsTheLoopWithItsCodeWhenPostedBeforeTheLoopRuns) {
    // This is a plain TEST, so it sets up its own prefix instead of using the fixture.
    ScopedPrefix prefix;
    // --quit-early 7 posts the quit before the event loop starts; the loop must still end with
    // exit code 7, and the window is not findable afterwards.
    auto r = testing_support::Run({BinPath("window_owner"), kClass, kCaption, "--quit-early", "7"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_FALSE(plat::FindWindow(kClass, kCaption));
}

// A raw connection to the window's socket.
int RawConnect(const std::string& path) {
    // SOCK_CLOEXEC keeps the descriptor out of any process started later.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf cuts a path longer than sun_path to fit, always ending it with a NUL.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // If the connect fails, the socket is closed and -1 is returned, which the callers assert
    // against.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits until the owner has closed the connection (reads past anything it sent).
bool ClosedByOwner(int fd) {
    pollfd p{fd, POLLIN, 0};
    char buf[64];
    // Each wait is at most 10 s. Received data is discarded. An end-of-file or a read error counts
    // as closed; 10 s of silence returns false.
    while (poll(&p, 1, 10000) > 0) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
    return false;
}

// Builds a 32-byte frame: 4 bytes of magic, then version, kind, message (always kAdd) and the
// reserved field, each in host byte order. Bytes 16 to 31 stay zero. Frame("TWM1", 1, 1, 0) is
// well formed.
std::string Frame(const char* magic, std::uint16_t version, std::uint16_t kind,
                  std::uint32_t zero) {
    std::string f(32, '\0');
    std::memcpy(f.data(), magic, 4);
    std::memcpy(f.data() + 4, &version, 2);
    std::memcpy(f.data() + 6, &kind, 2);
    std::uint32_t msg = kAdd;
    std::memcpy(f.data() + 8, &msg, 4);
    std::memcpy(f.data() + 12, &zero, 4);
    return f;
}

TEST_F(WindowStation, MalformedInputClosesThatConnectionOnly) {
    Start();
    // A peer that connects and never speaks stays connected throughout; others are served.
    int silent = RawConnect(id.id);
    ASSERT_GE(silent, 0);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing at all", ""},
        {"a short frame", Frame("TWM1", 1, 1, 0).substr(0, 20)},
        {"a wrong magic", Frame("XWM1", 1, 1, 0)},
        {"an unknown version", Frame("TWM1", 2, 1, 0)},
        {"an unknown kind", Frame("TWM1", 1, 9, 0)},
        {"a kind of zero", Frame("TWM1", 1, 0, 0)},
        {"a non-zero reserved field", Frame("TWM1", 1, 1, 5)},
        {"text", "hello, window\n"},
    };
    for (auto& c : cases) {
        int fd = RawConnect(id.id);
        ASSERT_GE(fd, 0) << c.what;
        send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
        // A connection sent fewer than 32 bytes is shut for writing, so the owner sees end-of-file
        // partway through a frame instead of waiting for the rest. Full frames must be refused on
        // their content alone.
        if (c.bytes.size() < 32) shutdown(fd, SHUT_WR);
        EXPECT_TRUE(ClosedByOwner(fd)) << c.what;
        close(fd);
        // After every refused case, an ordinary send must still be answered.
        EXPECT_EQ(Result(kAdd, 1, 2), 3) << "after " << c.what;
    }
    // Random frames, with the valid ones among them spoiled in the reserved field.
    std::mt19937 rng(12345);
    for (int i = 0; i < 200; ++i) {
        // The lengths range from 0 to 47 bytes.
        std::string bytes(rng() % 48, '\0');
        for (auto& b : bytes) b = char(rng());
        // Odd rounds get the well-formed header bytes: magic, then version 1 and kind 1 on a
        // little-endian host.
        if (i % 2 && bytes.size() >= 8) std::memcpy(bytes.data(), "TWM1\1\0\1\0", 8);
        // With reserved bytes 12 to 15 all zero the frame could be valid, so byte 12 is set to 1
        // to keep every frame malformed.
        if (bytes.size() >= 16 && bytes[12] == 0 && bytes[13] == 0 && bytes[14] == 0 &&
            bytes[15] == 0)
            bytes[12] = 1;
        int fd = RawConnect(id.id);
        ASSERT_GE(fd, 0);
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Nothing is read back here; the sends that follow show that the owner survived these 200
        // connections.
        close(fd);
    }
    // An endless stream: the owner stops reading and closes, so writing fails in the end.
    int flood = RawConnect(id.id);
    ASSERT_GE(flood, 0);
    // Up to 2000 writes of 64 KiB each, about 131 MB. MSG_NOSIGNAL turns a broken pipe into a
    // failed send instead of a SIGPIPE.
    std::string garbage(65536, 'x');
    bool refused = false;
    for (int i = 0; i < 2000 && !refused; ++i) {
        pollfd p{flood, POLLOUT, 0};
        // If the socket stays unwritable for 10 s, the loop gives up with refused still false,
        // which the check below then reports.
        if (poll(&p, 1, 10000) <= 0) break;
        refused = send(flood, garbage.data(), garbage.size(), MSG_NOSIGNAL) < 0;
    }
    EXPECT_TRUE(refused) << "the owner kept reading an endless stream";
    close(flood);
    EXPECT_EQ(Result(kAdd, 20, 22), 42);
    // A crowd of silent peers does not keep out a client that speaks.
    std::vector<int> crowd;
    // 100 silent connections are held open while the send is made; all of them are closed again
    // afterwards.
    for (int i = 0; i < 100; ++i) crowd.push_back(RawConnect(id.id));
    EXPECT_EQ(Result(kAdd, 5, 5), 10);
    for (int fd : crowd) close(fd);
    // The silent peer is dropped after the read timeout, not kept forever.
    EXPECT_TRUE(ClosedByOwner(silent));
    close(silent);
    EXPECT_EQ(Result(kAdd, 2, 2), 4);
}

}  // namespace

namespace {

// A well-formed kAdd frame, with wParam at offset 16 and lParam at 24; Good(1, 2) is answered with
// 3.
std::string Good(std::uint64_t w, std::int64_t l) {
    std::string f = Frame("TWM1", 1, 1, 0);
    std::memcpy(f.data() + 16, &w, 8);
    std::memcpy(f.data() + 24, &l, 8);
    return f;
}

// The result of each reply read from fd, or nullopt when the owner closed it first.
std::optional<std::int64_t> ReadReply(int fd) {
    char reply[16];
    std::size_t have = 0;
    pollfd p{fd, POLLIN, 0};
    // Reads exactly 16 bytes, waiting up to 10 s for each piece. The result is the signed value at
    // offset 8; bytes 4 to 7 are not checked.
    while (have < sizeof reply && poll(&p, 1, 10000) > 0) {
        ssize_t n = recv(fd, reply + have, sizeof reply - have, 0);
        if (n <= 0) return std::nullopt;
        have += std::size_t(n);
    }
    if (have < sizeof reply || std::memcmp(reply, "TWR1", 4) != 0) return std::nullopt;
    std::int64_t result;
    std::memcpy(&result, reply + 8, 8);
    return result;
}

// Counts this process's descriptors whose /proc link target starts with "socket:". Entries that
// vanish or cannot be read are skipped through the error code.
int CountOwnSockets() {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        auto target = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && target.string().rfind("socket:", 0) == 0) ++n;
    }
    return n;
}

}  // namespace

TEST_F(WindowStation, AConnectionCarriesFrameAfterFrameUntilOneIsMalformed) {
    Start();
    // A second connection, used before and after the bad frame, shows that only the bad frame's
    // connection is dropped.
    int other = RawConnect(id.id);
    ASSERT_GE(other, 0);
    std::string first = Good(1, 1);
    ASSERT_EQ(send(other, first.data(), first.size(), MSG_NOSIGNAL), 32);
    EXPECT_EQ(ReadReply(other), 2);
    int fd = RawConnect(id.id);
    ASSERT_GE(fd, 0);
    // Three frames in one write are answered in order; then one more on the same connection.
    std::string three = Good(1, 2) + Good(10, 20) + Good(100, 200);
    // Three frames arrive in one 96-byte write, and the replies 3, 30 and 300 must come back in
    // that order.
    ASSERT_EQ(send(fd, three.data(), three.size(), MSG_NOSIGNAL), 96);
    EXPECT_EQ(ReadReply(fd), 3);
    EXPECT_EQ(ReadReply(fd), 30);
    EXPECT_EQ(ReadReply(fd), 300);
    std::string later = Good(4, 5);
    ASSERT_EQ(send(fd, later.data(), later.size(), MSG_NOSIGNAL), 32);
    EXPECT_EQ(ReadReply(fd), 9);
    // A malformed frame after the good ones closes that connection, and only that one.
    std::string bad = Frame("TWM1", 1, 1, 5);
    send(fd, bad.data(), bad.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(ClosedByOwner(fd));
    close(fd);
    std::string again = Good(6, 7);
    ASSERT_EQ(send(other, again.data(), again.size(), MSG_NOSIGNAL), 32);
    // 6 + 7 = 13 on the other connection shows that it is still open.
    EXPECT_EQ(ReadReply(other), 13);
    close(other);
    EXPECT_EQ(Result(kAdd, 2, 2), 4);
}

TEST_F(WindowStation, AClientKeepsOneConnectionPerWindowAndReplacesOneTheOwnerClosed) {
    Start();
    // This first send opens the client's kept connection, so the baseline below already includes
    // it.
    ASSERT_EQ(Result(kAdd, 0, 1), 1);
    const int sockets = CountOwnSockets();
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Result(kAdd, std::uint64_t(i), 1), i + 1);
    ASSERT_EQ(plat::PostMessage(id, kRecord, 4, 0).status, plat::SendStatus::Ok);
    // The post and the later send both travel on the one kept connection, so the post is handled
    // first.
    EXPECT_EQ(Result(kRecorded), 4) << "a post is handled before a later send";
    // After 50 sends and a post, the socket count is unchanged, so the one connection was reused.
    EXPECT_EQ(CountOwnSockets(), sockets) << "sends opened new connections";
    // Past the owner's limit of kept connections it closes the oldest: the client's, then this.
    int oldest = RawConnect(id.id);
    ASSERT_GE(oldest, 0);
    std::string frame = Good(1, 1);
    ASSERT_EQ(send(oldest, frame.data(), frame.size(), MSG_NOSIGNAL), 32);
    ASSERT_EQ(ReadReply(oldest), 2);
    std::vector<int> crowd;
    // Each of the 256 connections has one frame answered, which keeps it open on the owner's side
    // and pushes the count past its limit.
    for (int i = 0; i < 256; ++i) {
        int fd = RawConnect(id.id);
        ASSERT_GE(fd, 0);
        crowd.push_back(fd);
        ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), 32);
        ASSERT_EQ(ReadReply(fd), 2);
    }
    EXPECT_TRUE(ClosedByOwner(oldest));
    close(oldest);
    for (int fd : crowd) close(fd);
    // The send goes on a new connection, once, without an error.
    auto out = Send(kAdd, 20, 22);
    ASSERT_EQ(out.status, plat::SendStatus::Ok) << out.error;
    EXPECT_EQ(out.result, 42);
    ASSERT_EQ(plat::PostMessage(id, kRecord, 5, 0).status, plat::SendStatus::Ok);
    // The digits 4 and then 5 give 45, which shows that the post after the reconnect reached the
    // same window.
    EXPECT_EQ(Result(kRecorded), 45);
}

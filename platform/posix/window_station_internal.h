#pragma once
// What the client and owner sides of the window station share: the station folder's layout, the
// entry file and the wire format.
//
// Folder (WindowStationDir(), mode 0700, owned by the user): per window, with a unique <id> of
// the owner's pid, a sequence number and random bits:
//   <id>.lock   held with an exclusive flock by the owner while it lives; a free lock means the
//               owner died, and its files are removed by the next FindWindow
//   <id>.sock   the owner's listening Unix stream socket
//   <id>.win    the entry, replaced atomically by rename on a caption change: "window-entry 1\n"
//               then the fields pid, class and caption, each "<name> <byte count>\n<bytes>\n",
//               so that any caption bytes come back unchanged
//
// Wire format: a connection carries request frames one after another, in host byte order (both
// ends are on one machine):
//   offset  size  field
//   0       4     magic "TWM1"
//   4       2     version, 1
//   6       2     kind: 1 send (a reply follows), 2 post, 3 bring to top (no reply)
//   8       4     message number
//   12      4     zero
//   16      8     wParam
//   24      8     lParam (signed)
// For a send, the owner answers after the handler has run with:
//   0       4     magic "TWR1"
//   4       4     zero
//   8       8     result (signed)
// and reads the connection's next frame; a client sends its next frame after the reply, and may
// keep an idle connection for later sends (the owner closes one left idle for long; see
// window_host.cpp). Anything else (wrong magic, version or kind, a non-zero reserved field, a short
// frame, a peer of another user, a peer silent past the read timeout) makes the owner close that
// connection without an answer.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace plat::station {

constexpr char kRequestMagic[4] = {'T', 'W', 'M', '1'};
constexpr char kReplyMagic[4] = {'T', 'W', 'R', '1'};
constexpr std::uint16_t kVersion = 1;
enum class Kind : std::uint16_t { Send = 1, Post = 2, BringToTop = 3 };

struct Request {
    char magic[4];
    std::uint16_t version;
    std::uint16_t kind;
    std::uint32_t msg;
    std::uint32_t zero;
    std::uint64_t wParam;
    std::int64_t lParam;
};
static_assert(sizeof(Request) == 32);

struct Reply {
    char magic[4];
    std::uint32_t zero;
    std::int64_t result;
};
static_assert(sizeof(Reply) == 16);

// A request frame, checked: nullopt when magic, version, kind or the zero field are wrong.
std::optional<Request> ParseRequest(const char (&bytes)[sizeof(Request)]);
Request MakeRequest(Kind kind, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam);

struct Entry {
    pid_t pid = 0;
    std::string className;
    std::string caption;
};

std::string EncodeEntry(const Entry& e);
std::optional<Entry> DecodeEntry(const std::string& text);

// The station folder, made if missing; nullopt with *error set when it is not a folder of mode
// 0700 owned by this user (another user could then reach or forge windows).
std::optional<std::string> StationDir(std::string* error);

// A new id for a window of this process.
std::string NewWindowId();

// Paths of a window's files from its socket path (the WindowId) and the other way round.
std::string SocketPath(const std::string& dir, const std::string& id);
std::string BasePathOfSocket(const std::string& socketPath);  // without ".sock"

// Writes the entry of base path atomically (temporary file, then rename). False with *error set.
bool WriteEntry(const std::string& base, const Entry& e, std::string* error);

// A Unix stream socket connected to, or listening at, path; long paths are reached through the
// folder's descriptor. -1 with errno set on failure. Descriptors are close-on-exec. A connect
// with timeoutMs >= 0 gives up with EAGAIN when the listener's backlog stays full that long.
int ConnectUnix(const std::string& path, int timeoutMs);
int ListenUnix(const std::string& path);

// Takes the owner's exclusive lock on a new "<base>.lock"; the descriptor, or -1 with *error set.
int HoldOwnerLock(const std::string& base, std::string* error);

// Removes the files of every window whose owner has died (its lock is free or gone).
void RemoveDeadWindows(const std::string& dir);

// True when the peer of a connected Unix socket runs as this user.
bool PeerIsSameUser(int fd);

}  // namespace plat::station

// The window station's folder, entry files, frames and sockets, shared by both sides.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "platform/prefix.h"
#include "window_station_internal.h"

namespace plat::station {
namespace {

// DecodeEntry requires the text to begin with exactly this header, so an entry of any other layout
// is rejected.
constexpr const char* kEntryHeader = "window-entry 1\n";
// Largest value length ReadField accepts for any field.
constexpr std::size_t kMaxField = 64 * 1024;

// Reads "<label> <length>\n<bytes>\n" at pos.
bool ReadField(const std::string& text, std::size_t& pos, const std::string& label,
               std::string* out) {
    std::string head = label + " ";
    if (text.compare(pos, head.size(), head) != 0) return false;
    pos += head.size();
    std::size_t eol = text.find('\n', pos);
    // The length has one to six decimal digits, so it stays below a million and cannot overflow
    // before kMaxField is checked.
    if (eol == std::string::npos || eol == pos || eol - pos > 6) return false;
    std::size_t len = 0;
    for (std::size_t i = pos; i < eol; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        len = len * 10 + std::size_t(text[i] - '0');
    }
    pos = eol + 1;
    // The value must be followed by a newline: for "pid 4\n1234\n", len is 4 and text[pos + 4] is
    // that newline. The size test comes first, so the index stays in range.
    if (len > kMaxField || text.size() < pos + len + 1 || text[pos + len] != '\n') return false;
    *out = text.substr(pos, len);
    pos += len + 1;
    return true;
}

// Writes the value's byte count rather than a terminator, so a caption holding newlines or any
// other bytes reads back unchanged.
std::string Field(const std::string& label, const std::string& value) {
    return label + " " + std::to_string(value.size()) + "\n" + value + "\n";
}

// Fills addr for path; a path too long for sun_path is reached as /proc/self/fd/<dir>/<name>,
// with the folder's descriptor left in *dirFd for the caller to close.
bool Address(const std::string& path, sockaddr_un* addr, int* dirFd) {
    *dirFd = -1;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::string target = path;
    // sun_path must hold the path and its terminating NUL, hence the >= test.
    if (path.size() >= sizeof addr->sun_path) {
        std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) return errno = ENAMETOOLONG, false;
        *dirFd = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (*dirFd < 0) return false;
        target = "/proc/self/fd/" + std::to_string(*dirFd) + path.substr(slash);
        // Even the short form is too long when the last component alone nearly fills sun_path.
        if (target.size() >= sizeof addr->sun_path) return errno = ENAMETOOLONG, false;
    }
    std::memcpy(addr->sun_path, target.c_str(), target.size() + 1);
    return true;
}

// Shared by ConnectUnix and ListenUnix. It returns the socket, or -1 with errno kept from the step
// that failed rather than from the closes that follow.
int WithSocket(const std::string& path, bool listen, int timeoutMs) {
    sockaddr_un addr;
    int dirFd = -1;
    int fd = -1;
    if (Address(path, &addr, &dirFd)) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int rc = -1;
        if (fd >= 0) {
            if (listen) {
                rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                // A backlog of 128 pending connections; while it stays full, a client's connect
                // waits as bounded below.
                if (rc == 0) rc = ::listen(fd, 128);
            } else {
                if (timeoutMs >= 0) {
                    int ms = std::max(timeoutMs, 1);  // 0 would mean no limit at all
                    // Whole seconds and the remaining microseconds: 1500 ms gives {1, 500000}.
                    timeval tv{ms / 1000, (ms % 1000) * 1000};
                    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
                }
                // A connect interrupted by a signal is retried.
                do rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                while (rc != 0 && errno == EINTR);
            }
        }
        if (rc != 0 && fd >= 0) {
            // close may change errno, so the failure's errno is saved and restored for the caller.
            int saved = errno;
            ::close(fd);
            fd = -1;
            errno = saved;
        }
    }
    int saved = errno;
    // The folder descriptor is needed only while bind or connect resolves the name, so it is
    // closed here on every path.
    if (dirFd >= 0) ::close(dirFd);
    errno = saved;
    return fd;
}

}  // namespace

std::optional<Request> ParseRequest(const char (&bytes)[sizeof(Request)]) {
    Request r;
    // The bytes are copied into a Request first, so the fields are read with their proper
    // alignment.
    std::memcpy(&r, bytes, sizeof r);
    if (std::memcmp(r.magic, kRequestMagic, 4) != 0 || r.version != kVersion || r.zero != 0)
        return std::nullopt;
    // Only kinds 1 to 3 (Send, Post, BringToTop) are accepted.
    if (r.kind < std::uint16_t(Kind::Send) || r.kind > std::uint16_t(Kind::BringToTop))
        return std::nullopt;
    return r;
}

Request MakeRequest(Kind kind, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam) {
    // Value-initialising zeroes the reserved field, which ParseRequest requires to be 0.
    Request r{};
    std::memcpy(r.magic, kRequestMagic, 4);
    r.version = kVersion;
    r.kind = std::uint16_t(kind);
    r.msg = msg;
    r.wParam = wParam;
    r.lParam = lParam;
    return r;
}

std::string EncodeEntry(const Entry& e) {
    // DecodeEntry reads the fields in this same order.
    return std::string(kEntryHeader) + Field("pid", std::to_string(e.pid)) +
           Field("class", e.className) + Field("caption", e.caption);
}

std::optional<Entry> DecodeEntry(const std::string& text) {
    std::string header = kEntryHeader;
    if (text.compare(0, header.size(), header) != 0) return std::nullopt;
    std::size_t pos = header.size();
    std::string pid;
    Entry e;
    // pos must land exactly on the end, so any trailing bytes after the caption reject the entry.
    if (!ReadField(text, pos, "pid", &pid) || !ReadField(text, pos, "class", &e.className) ||
        !ReadField(text, pos, "caption", &e.caption) || pos != text.size())
        return std::nullopt;
    e.pid = pid_t(std::atol(pid.c_str()));
    return e;
}

std::optional<std::string> StationDir(std::string* error) {
    std::string dir = WindowStationDir();
    // An existing folder is accepted here and then checked below, the same way as a new one.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create the window station folder " + dir + ": " + strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    // lstat does not follow a symlink, so a link in place of the folder fails S_ISDIR; (mode &
    // 077) rejects any group or other permission bit.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        if (error)
            *error = "the window station folder " + dir +
                     " must be a folder of mode 0700 owned by this user; fix or remove it";
        return std::nullopt;
    }
    return dir;
}

std::string NewWindowId() {
    // The pid tells processes apart, the sequence tells apart the ids made by one process, and the
    // random part makes a clash with a former process of the same pid unlikely.
    static std::atomic<unsigned> sequence{0};
    std::random_device rd;
    std::ostringstream s;
    // For pid 1234 and its third id this gives "1234-3-" followed by the random value in hex.
    s << ::getpid() << "-" << ++sequence << "-" << std::hex << rd();
    return s.str();
}

std::string SocketPath(const std::string& dir, const std::string& id) {
    return dir + "/" + id + ".sock";
}

std::string BasePathOfSocket(const std::string& socketPath) {
    const std::string ext = ".sock";
    // The name must be longer than the extension, so a bare ".sock" comes back unchanged.
    if (socketPath.size() > ext.size() &&
        socketPath.compare(socketPath.size() - ext.size(), ext.size(), ext) == 0)
        return socketPath.substr(0, socketPath.size() - ext.size());
    return socketPath;
}

bool WriteEntry(const std::string& base, const Entry& e, std::string* error) {
    // Writing to a temporary file and then renaming it means a reader sees either the old entry or
    // the new one, never a partly written file.
    std::string tmp = base + ".win.tmp", path = base + ".win", data = EncodeEntry(e);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < data.size();) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // A write interrupted by a signal is retried; a write of zero bytes counts as a failure,
        // so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += std::size_t(n);
    }
    // A failing close can report a write error, so it also fails the whole write.
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // errno comes from whichever of open, write, close or rename failed.
        if (error) *error = "cannot write the window entry " + path + ": " + strerror(errno);
        ::unlink(tmp.c_str());
    }
    return ok;
}

int ConnectUnix(const std::string& path, int timeoutMs) {
    return WithSocket(path, false, timeoutMs);
}
int ListenUnix(const std::string& path) {
    return WithSocket(path, true, -1);
}

int HoldOwnerLock(const std::string& base, std::string* error) {
    std::string path = base + ".lock";
    // O_EXCL makes this fail when a lock file for this base already exists, so an owner locks only
    // a file it created itself.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The blocking flock may wait for a finder in RemoveDeadWindows that is holding the fresh
    // file.
    bool ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    // A finder may have taken the fresh lock file for a dead window's and removed it before we
    // locked it; then it no longer names our file.
    struct stat held {
    }, named{};
    // Comparing the device and inode of the held descriptor with those of the path tells whether
    // the name still refers to the locked file.
    if (ok && (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
               held.st_ino != named.st_ino || held.st_dev != named.st_dev))
        ok = false, errno = ESTALE;
    if (!ok) {
        if (error) *error = "cannot lock the window entry " + path + ": " + strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// The candidates are every .lock file and every .win file with no .lock beside it. When the lock
// of a candidate can be taken at once, no owner holds it, and the window's four files are removed.
void RemoveDeadWindows(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    // A set of all names, so the test for a .lock beside a .win is a simple lookup.
    std::set<std::string> present(names.begin(), names.end());
    auto endsWith = [](const std::string& s, const std::string& ext) {
        return s.size() > ext.size() && s.compare(s.size() - ext.size(), ext.size(), ext) == 0;
    };
    for (const std::string& name : names) {
        std::string id;
        if (endsWith(name, ".lock"))
            id = name.substr(0, name.size() - 5);
        else if (endsWith(name, ".win") &&
                 !present.count(name.substr(0, name.size() - 4) + ".lock"))
            id = name.substr(0, name.size() - 4);  // an entry without a lock: its owner is gone
        else
            continue;
        std::string base = dir + "/" + id;
        // For a .win without a lock file this open fails, fd stays -1, and the files are removed
        // without any lock held.
        int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CLOEXEC);
        // Holding the dead owner's lock while removing keeps a second finder off the same files.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;  // the owner lives
        }
        // The .lock is unlinked while it is still held and is closed only afterwards. An owner
        // still waiting in HoldOwnerLock for that file then finds its name gone and fails with
        // ESTALE.
        for (const char* ext : {".win", ".win.tmp", ".sock", ".lock"})
            ::unlink((base + ext).c_str());
        if (fd >= 0) ::close(fd);
    }
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the credentials the peer had when the connection was made; its uid is
    // compared with this process's effective uid.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

}  // namespace plat::station

// Named page-file mappings on POSIX shared memory.
//
// Name: "/tw-" + a 64-bit hash of the canonical prefix path + "-" + the mapping name, with every
// byte outside [A-Za-z0-9.-] written as "_XX", so names map one to one and two prefixes never
// share an object.
//
// Lifetime: the original destroys a mapping object when its last handle or view is closed, also
// when a process dies holding one. Here every holder keeps a shared flock on its descriptor of the
// object (views share the descriptor of their handle, so a view alone keeps the object too). When
// a process lets go of its last reference it tries an exclusive non-blocking lock: getting it
// means nobody else holds the object, and it unlinks the name. Holders that died without closing
// leave an object nobody holds; create and open treat such an object as gone (unlink it and, for
// create, make a fresh zero-filled one), and create sweeps every unheld object, so repeated runs,
// killed ones included, never pile objects up. Create, open and the unlink decision
// run under an exclusive lock on the prefix's "shm.lock" file, so a new object is never seen
// before it has its size and an object is never unlinked while another process is opening it.

#include "platform/shared_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "eintr.h"
#include "platform/prefix.h"

namespace plat {
namespace {

// One open descriptor of an object with its shared flock; closed when the last handle or view of
// it in this process goes.
struct Holder {
    int fd = -1;
    std::string shmName;
    std::string lockPath;
    ~Holder();
};

}  // namespace

// A handle: one reference to a holder, as a view is another.
struct MappingObject {
    std::shared_ptr<Holder> holder;
};

namespace {

// Exclusive lock on the prefix's lock file for the length of one create, open or close decision.
class PrefixLock {
public:
    explicit PrefixLock(const std::string& path) {
        fd_ = posix::RetryEintr(
            [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); });
        if (fd_ >= 0 && posix::RetryEintr([&] { return ::flock(fd_, LOCK_EX); }) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~PrefixLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    PrefixLock(const PrefixLock&) = delete;
    PrefixLock& operator=(const PrefixLock&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

Holder::~Holder() {
    // Without its lock file the prefix is gone, and nobody can open the object through it.
    PrefixLock lock(lockPath);
    // Upgrading our shared lock succeeds only when no other descriptor holds the object.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::shm_unlink(shmName.c_str());
    ::close(fd);
}

struct View {
    std::size_t size;
    std::shared_ptr<Holder> holder;
};

std::mutex viewsMutex;
std::map<void*, View>& Views() {
    static auto* views = new std::map<void*, View>;  // outlives static destructors on purpose
    return *views;
}

std::uint64_t Fnv1a(const std::string& s) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string Hex(std::uint64_t v, int digits) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(v));
    return buf;
}

std::string CanonicalPrefix() {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(PrefixDir(), ec);
    return ec ? PrefixDir() : p.string();
}

// "/tw-<hash>-": the part every object name of the present prefix starts with.
std::string PrefixStem() {
    return "/tw-" + Hex(Fnv1a(CanonicalPrefix()), 16) + "-";
}

std::string Escape(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-';
        out += plain ? std::string(1, char(c)) : "_" + Hex(c, 2);
    }
    // A name too long for the file system is named by its hash instead.
    return out.size() <= 200 ? out : "_h" + Hex(Fnv1a(name), 16);
}

std::string LockPath() {
    return PrefixDir() + "/shm.lock";
}

// True when nobody holds the object that fd names; leaves fd exclusively locked then.
bool Unheld(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Opens an existing object and takes a shared hold on it; removes it when nobody holds it (its
// holders died). -1 when there is no live object of that name. Call under the prefix lock.
int OpenLive(const std::string& shmName) {
    int fd =
        posix::RetryEintr([&] { return ::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0600); });
    if (fd < 0) return -1;
    struct stat st {};
    if (Unheld(fd) || ::fstat(fd, &st) != 0 || st.st_size == 0) {
        ::shm_unlink(shmName.c_str());
        ::close(fd);
        return -1;
    }
    if (posix::RetryEintr([&] { return ::flock(fd, LOCK_SH); }) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True for "tw-<16 hex digits>-...", a name PrefixStem makes (stemSize: that part's length).
bool OurObjectName(const std::string& n, std::size_t stemSize) {
    if (n.size() < stemSize || n.compare(0, 3, "tw-") != 0 || n[stemSize - 1] != '-') return false;
    for (std::size_t i = 3; i + 1 < stemSize; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(n[i]))) return false;
    return true;
}

// Removes the objects that nobody holds: their holders died without closing them, and the
// original would have destroyed them with the last one. Objects of other prefixes are removed
// only once they have a size, because their creators size them under a lock of their own prefix
// (after taking their hold). Call under the prefix lock.
void SweepUnheld(const std::string& ownStem) {
    DIR* dir = ::opendir("/dev/shm");
    if (!dir) return;
    std::string own = ownStem.substr(1);
    while (dirent* e = ::readdir(dir)) {
        std::string n = e->d_name;
        if (!OurObjectName(n, own.size())) continue;
        bool ours = n.compare(0, own.size(), own) == 0;
        int fd = ::shm_open(("/" + n).c_str(), O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) continue;  // another user's, or gone meanwhile
        struct stat st {};
        if (Unheld(fd) && ::fstat(fd, &st) == 0 && (ours || st.st_size > 0))
            ::shm_unlink(("/" + n).c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

int CreateFresh(const std::string& shmName, std::uint32_t size) {
    if (size == 0) return -1;
    int fd = posix::RetryEintr(
        [&] { return ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
    if (fd < 0) return -1;
    // The hold comes first, so a sweep never takes a sized object for a dead one; ftruncate
    // zero-fills.
    if (posix::RetryEintr([&] { return ::flock(fd, LOCK_SH); }) != 0 ||
        posix::RetryEintr([&] { return ::ftruncate(fd, off_t(size)); }) != 0) {
        ::shm_unlink(shmName.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

HANDLE MakeHandle(int fd, const std::string& shmName, const std::string& lockPath) {
    auto holder = std::make_shared<Holder>();
    holder->fd = fd;
    holder->shmName = shmName;
    holder->lockPath = lockPath;
    return new MappingObject{std::move(holder)};
}
}  // namespace

std::string MappingObjectName(const std::string& name) {
    return PrefixStem() + Escape(name);
}

HANDLE CreateFileMapping(const std::string& name, std::uint32_t size) {
    std::string stem = PrefixStem(), shmName = stem + Escape(name), lockPath = LockPath();
    PrefixLock lock(lockPath);
    if (!lock.ok()) return nullptr;
    SweepUnheld(stem);
    int fd = OpenLive(shmName);
    if (fd < 0) fd = CreateFresh(shmName, size);
    return fd < 0 ? nullptr : MakeHandle(fd, shmName, lockPath);
}

HANDLE OpenFileMapping(const std::string& name) {
    std::string shmName = MappingObjectName(name), lockPath = LockPath();
    PrefixLock lock(lockPath);
    if (!lock.ok()) return nullptr;
    int fd = OpenLive(shmName);
    return fd < 0 ? nullptr : MakeHandle(fd, shmName, lockPath);
}

std::size_t MappingSize(HANDLE h) {
    struct stat st {};
    if (!h || ::fstat(h->holder->fd, &st) != 0) return 0;
    return std::size_t(st.st_size);
}

void* MapViewOfFile(HANDLE h) {
    if (!h) return nullptr;
    // The object's size now, not the size asked for: a view never reaches past the object.
    std::size_t size = MappingSize(h);
    if (size == 0) return nullptr;
    void* v = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, h->holder->fd, 0);
    if (v == MAP_FAILED) return nullptr;
    std::lock_guard<std::mutex> g(viewsMutex);
    Views()[v] = View{size, h->holder};
    return v;
}

bool UnmapViewOfFile(void* view) {
    std::shared_ptr<Holder> holder;  // released after the mutex, since it may take the file lock
    std::lock_guard<std::mutex> g(viewsMutex);
    auto it = Views().find(view);
    if (it == Views().end()) return false;
    ::munmap(view, it->second.size);
    holder = std::move(it->second.holder);
    Views().erase(it);
    return true;
}

bool CloseHandle(HANDLE h) {
    if (!h) return false;
    delete h;
    return true;
}

}  // namespace plat

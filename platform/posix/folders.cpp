// Stand-ins for the kernel's folder and file-deletion calls (CreateDirectoryA, DeleteFileA,
// FindFirstFileA, RemoveDirectoryA) and for the program's own path.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "file_locks.h"
#include "platform/files.h"

namespace plat {
namespace {

using posix::RetryEintr;
using posix::UniqueFd;

// The original refuses to delete a file that is open without shared deletion. Here a file is in
// use when another process holds an flock on it or runs it as a program.
bool InUse(const std::string& path) {
    UniqueFd fd(RetryEintr(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
    if (!fd) return errno == ETXTBSY;
    return !posix::LockNow(fd.get(), LOCK_EX);
}

DirEntry DescribeEntry(int dirFd, const char* name) {
    DirEntry entry;
    entry.name = name;
    struct stat st;
    // A symbolic link counts as what it points to; a dangling one as itself.
    if (::fstatat(dirFd, name, &st, 0) == 0 ||
        ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.readOnly = posix::HasNoWriteBit(st.st_mode);
    }
    return entry;
}

// "." and ".." first, as the original lists them, then the names in byte order.
bool ListingOrder(const DirEntry& a, const DirEntry& b) {
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    return a.name < b.name;
}

}  // namespace

bool CreateDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool DeleteFile(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (S_ISREG(st.st_mode) && (posix::HasNoWriteBit(st.st_mode) || InUse(path))) return false;
    return ::unlink(path.c_str()) == 0;
}

bool IsReadOnly(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && posix::HasNoWriteBit(st.st_mode);
}

bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) {
    entries->clear();
    DIR* stream = ::opendir(dir.c_str());
    if (!stream) return false;
    bool ok = true;
    for (;;) {
        errno = 0;  // readdir tells the end from an error only through errno
        const dirent* d = ::readdir(stream);
        if (!d) {
            ok = errno == 0;
            break;
        }
        entries->push_back(DescribeEntry(::dirfd(stream), d->d_name));
    }
    ::closedir(stream);
    std::sort(entries->begin(), entries->end(), ListingOrder);
    return ok;
}

bool RemoveDirectory(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}

std::string ProgramPath() {
    std::string path(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return {};
        if (std::size_t(n) < path.size()) {
            path.resize(std::size_t(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace plat

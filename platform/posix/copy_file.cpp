// Stand-in for CopyFileA: the copy is written beside the destination and renamed over it only
// when it is whole, so a failed copy leaves no half-written file and an existing destination
// unchanged.

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_locks.h"
#include "platform/files.h"

namespace plat {
namespace {

using posix::RetryEintr;
using posix::UniqueFd;

bool CopyBytes(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = RetryEintr([&] { return ::read(from, buffer, sizeof buffer); });
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = RetryEintr([&] { return ::write(to, buffer + done, size_t(n - done)); });
            if (w <= 0) return false;
            done += w;
        }
    }
}

// Keeps the source's permission bits and its access and modification times.
bool CopyAttributes(int to, const struct stat& source) {
    struct timespec times[2] = {source.st_atim, source.st_mtim};
    return ::fchmod(to, source.st_mode & 07777) == 0 && ::futimens(to, times) == 0;
}

// A hidden temporary name in the destination's folder, so that the final rename stays on one
// file system.
std::string TemporaryBeside(const std::string& to) {
    std::size_t slash = to.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    return folder + "." + name + ".copy-XXXXXX";
}

// Moves the finished copy to its name. With failIfExists an existing destination is never
// replaced, even one that appeared during the copy.
bool Publish(const std::string& temporary, const std::string& to, bool failIfExists) {
    if (!failIfExists) return ::rename(temporary.c_str(), to.c_str()) == 0;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL) return false;
    // The file system cannot rename without replacing: a hard link fails on an existing name.
    if (::link(temporary.c_str(), to.c_str()) != 0) return false;
    ::unlink(temporary.c_str());
    return true;
}

// An existing destination must be a writable regular file that no other program holds. The
// returned descriptor keeps it locked until the copy has replaced it.
bool HoldDestination(const std::string& to, bool failIfExists, UniqueFd* held) {
    struct stat st;
    if (::stat(to.c_str(), &st) != 0) return errno == ENOENT;
    if (failIfExists || !S_ISREG(st.st_mode) || posix::HasNoWriteBit(st.st_mode)) return false;
    *held =
        UniqueFd(RetryEintr([&] { return ::open(to.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
    // A destination that cannot be opened for reading can still be replaced by the rename.
    return !*held || posix::LockNow(held->get(), LOCK_EX);
}

}  // namespace

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    UniqueFd source = posix::OpenExistingLocked(from, O_RDONLY, LOCK_SH);
    struct stat st;
    if (!source || ::fstat(source.get(), &st) != 0) return false;
    UniqueFd destination;
    if (!HoldDestination(to, failIfExists, &destination)) return false;

    std::string temporary = TemporaryBeside(to);
    UniqueFd out(RetryEintr([&] { return ::mkostemp(temporary.data(), O_CLOEXEC); }));
    if (!out) return false;
    bool ok = CopyBytes(source.get(), out.get()) && CopyAttributes(out.get(), st) &&
              out.Close() == 0 && Publish(temporary, to, failIfExists);
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace plat

// Stand-ins for the class library's exclusive file streams (TFileStream with fmShareExclusive)
// and for FileExists: whole-file reads and writes under an flock held for the operation.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_locks.h"
#include "platform/files.h"

namespace plat {

namespace posix {

bool LockNow(int fd, int lockOp) {
    return RetryEintr([&] { return ::flock(fd, lockOp | LOCK_NB); }) == 0;
}

UniqueFd OpenExistingLocked(const std::string& path, int flags, int lockOp) {
    // O_NONBLOCK keeps a fifo from blocking the open; it changes nothing for regular files.
    UniqueFd fd(RetryEintr(
        [&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
    if (!fd) return fd;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    if ((flags & O_ACCMODE) != O_RDONLY && HasNoWriteBit(st.st_mode)) {
        errno = EACCES;
        return {};
    }
    if (!LockNow(fd.get(), lockOp)) return {};
    return fd;
}

}  // namespace posix

namespace {

using posix::OpenExistingLocked;
using posix::RetryEintr;
using posix::UniqueFd;

constexpr int kNewFileMode = 0666;  // narrowed by the umask

UniqueFd CreateNewLocked(const std::string& path, int flags) {
    UniqueFd fd(RetryEintr([&] {
        return ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kNewFileMode);
    }));
    if (fd && !posix::LockNow(fd.get(), LOCK_EX)) return {};
    return fd;
}

// Opens path for writing, creating it when missing, locked and not yet truncated. A file that
// vanishes between the two attempts is tried again a few times.
UniqueFd OpenForReplace(const std::string& path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        UniqueFd fd = CreateNewLocked(path, O_WRONLY);
        if (fd || errno != EEXIST) return fd;
        fd = OpenExistingLocked(path, O_WRONLY, LOCK_EX);
        if (fd || errno != ENOENT) return fd;
    }
    return {};
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = RetryEintr([&] { return ::write(fd, data.data(), data.size()); });
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

std::string TooLargeMessage(const std::string& path, std::uint64_t maxBytes) {
    return "Cannot open file " + path + ": it is larger than " + std::to_string(maxBytes) +
           " bytes";
}

}  // namespace

std::string ReadFileExclusive(const std::string& path, std::uint64_t maxBytes) {
    UniqueFd fd = OpenExistingLocked(path, O_RDONLY, LOCK_EX);
    if (!fd) throw FileError("Cannot open file " + path);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw FileError("Cannot open file " + path);
    if (std::uint64_t(st.st_size) > maxBytes) throw FileTooLarge(TooLargeMessage(path, maxBytes));

    std::string data;
    data.reserve(std::size_t(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = RetryEintr([&] { return ::read(fd.get(), buffer, sizeof buffer); });
        if (n < 0) throw FileError("Stream read error");
        if (n == 0) return data;
        // The file may grow while it is read by a writer that ignores the lock.
        if (data.size() + std::size_t(n) > maxBytes)
            throw FileTooLarge(TooLargeMessage(path, maxBytes));
        data.append(buffer, std::size_t(n));
    }
}

void WriteFileExclusive(const std::string& path, std::string_view data) {
    // The lock is taken before truncating, so a file that another process holds keeps its
    // content when the create fails.
    UniqueFd fd = OpenForReplace(path);
    if (!fd || RetryEintr([&] { return ::ftruncate(fd.get(), 0); }) != 0)
        throw FileError("Cannot create file " + path);
    if (!WriteAll(fd.get(), data) || fd.Close() != 0) throw FileError("Stream write error");
}

bool CanOpenForWriteExclusive(const std::string& path) {
    return bool(OpenExistingLocked(path, O_WRONLY, LOCK_EX));
}

bool CreateEmptyExclusive(const std::string& path) {
    UniqueFd fd = CreateNewLocked(path, O_RDWR);
    return fd && fd.Close() == 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace plat

// The writers' lock file, held with flock(2).

#include "writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Product.h"
#include "platform/process.h"

namespace tellwick_impl {

WriterLock::~WriterLock() {
    // Only the process that opened the descriptor closes it. A forked child leaves its inherited
    // copy alone.
    if (fd_ >= 0 && ownerPid_ == plat::CurrentProcessId()) close(fd_);
}

tellwick_status WriterLock::Acquire(const std::string& prefix) {
    std::string path = prefix + "/" + product::kMappingName + ".lock";
    // A child's inherited descriptor shares the parent's open file and so its flock. Forgetting
    // it, unclosed, makes the child open a lock of its own below.
    if (fd_ >= 0 && ownerPid_ != plat::CurrentProcessId())
        fd_ = -1;  // the parent's descriptor: leave it be
    // The prefix changed, so the lock file lives in another folder.
    if (fd_ >= 0 && path != path_) {
        close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        path_ = path;
        // O_CLOEXEC keeps programs started with exec from holding the lock file.
        fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            return Fail(TELLWICK_LOCK, "Cannot open the writers' lock file " + path_ + ": " +
                                           std::strerror(errno) + "; check the prefix folder");
        }
        ownerPid_ = plat::CurrentProcessId();
    }
    int rc;
    // The call blocks while another process holds the lock. A signal interrupting the wait only
    // restarts it.
    do {
        rc = flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        return Fail(TELLWICK_LOCK,
                    "Cannot lock the writers' lock file " + path_ + ": " + std::strerror(errno));
    }
    return TELLWICK_OK;
}

// The descriptor stays open, so the next Acquire only locks again.
void WriterLock::Release() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
}

}  // namespace tellwick_impl

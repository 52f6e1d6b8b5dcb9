#pragma once
// The lock that keeps client processes apart while one of them uses the shared buffer: an
// exclusive flock on <prefix>/TellwickFileMap.lock.

#include <string>
#include <utility>

#include "status.h"

namespace tellwick_impl {

class WriterLock final {
public:
    WriterLock() = default;
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // Takes the lock of the prefix folder, opening its lock file first when this process has
    // not yet (or when it is a forked child, whose inherited descriptor would share the
    // parent's lock). Waits while another process holds it; each holder gives up after its own
    // send timeout.
    tellwick_status Acquire(const std::string& prefix);
    void Release();

private:
    int fd_ = -1;
    int ownerPid_ = 0;
    std::string path_;
};

// Holds a WriterLock for a scope once Acquire succeeded.
class WriterLockGuard final {
public:
    WriterLockGuard(WriterLock& lock, std::string prefix)
        : lock_(lock), prefix_(std::move(prefix)) {}
    ~WriterLockGuard() {
        if (held_) lock_.Release();
    }
    WriterLockGuard(const WriterLockGuard&) = delete;
    WriterLockGuard& operator=(const WriterLockGuard&) = delete;

    tellwick_status Acquire() {
        tellwick_status s = lock_.Acquire(prefix_);
        held_ = s == TELLWICK_OK;
        return s;
    }

private:
    WriterLock& lock_;
    std::string prefix_;
    bool held_ = false;
};

}  // namespace tellwick_impl

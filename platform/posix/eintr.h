#pragma once
// Small helpers of the POSIX backend: one EINTR-retry helper for every system call, and an
// owned file descriptor.

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace plat::posix {

// Calls `call` again while it fails with EINTR (a signal arrived before it could finish).
// `call` returns -1 on failure and sets errno, as system calls do.
template <typename Call>
auto RetryEintr(Call call) -> decltype(call()) {
    decltype(call()) result;
    do result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

// A file descriptor that is closed when the object dies; flock locks go with it. close() is not
// retried: on Linux the descriptor is released even when close reports EINTR.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes now and reports close's result (0, or -1 with errno), keeping errno intact otherwise.
    int Close() { return fd_ < 0 ? 0 : ::close(std::exchange(fd_, -1)); }

private:
    void Reset() {
        if (fd_ >= 0) {
            int saved = errno;
            ::close(fd_);
            errno = saved;
            fd_ = -1;
        }
    }
    int fd_ = -1;
};

}  // namespace plat::posix

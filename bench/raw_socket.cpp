// The raw Unix-socket request/reply baseline.

#include "raw_socket.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

// Loops until all size bytes have arrived, retrying a read interrupted by a signal. It returns
// false on a read error or at end of stream (read gives 0) before the last byte, which is how the
// answering process notices that the other end closed.
bool ReadFull(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, size -= std::size_t(n);
    }
    return true;
}

// Mirrors ReadFull for writing: a partial write continues from where it stopped.
bool WriteFull(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, size -= std::size_t(n);
    }
    return true;
}

}  // namespace

double RawSocketRoundTrips(int count, std::size_t requestBytes) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) throw std::runtime_error("socketpair");
    std::vector<char> request(requestBytes, 'r');
    pid_t pid = fork();
    if (pid == 0) {  // the answering process
        // Each side closes the other's end. Once the measuring side closes sv[0], no descriptor
        // for that end remains, so the child's ReadFull sees end of stream and leaves its loop;
        // that close must come before waitpid or the wait would not return.
        close(sv[0]);
        std::int64_t result = 0;
        while (ReadFull(sv[1], request.data(), request.size()) &&
               WriteFull(sv[1], &result, sizeof result)) {
        }
        _exit(0);
    }
    close(sv[1]);
    // The clock starts after fork, so creating the child is not counted in the rate.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        std::int64_t result;
        if (!WriteFull(sv[0], request.data(), request.size()) ||
            !ReadFull(sv[0], &result, sizeof result))
            throw std::runtime_error("raw socket round trip failed");
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(sv[0]);
    waitpid(pid, nullptr, 0);
    return count / seconds;
}

}  // namespace bench

#pragma once
// This process's id without a system call per message: cached, and taken anew in a forked child.

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace tellwick_impl {

inline pid_t ProcessId() {
    static std::atomic<pid_t> cached{0};
    static const bool registered = [] {
        pthread_atfork(nullptr, nullptr, [] { cached.store(0); });
        return true;
    }();
    (void)registered;
    pid_t pid = cached.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = ::getpid();
        cached.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

}  // namespace tellwick_impl

#pragma once
// A second process that holds an flock on a file until the object dies, as another program
// holding the file open would.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

class LockHolder {
public:
    LockHolder(const std::string& path, int lockOp) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);  // so that the read below ends when the test lets go
            int fd = open(path.c_str(), O_RDONLY);
            char ok = (fd >= 0 && flock(fd, lockOp) == 0) ? '1' : '0';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            char c;
            while (read(release[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char ok = '0';
        if (read(ready[0], &ok, 1) != 1 || ok != '1') throw std::runtime_error("lock failed");
        close(ready[0]);
    }
    ~LockHolder() {
        close(release_);
        waitpid(pid_, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

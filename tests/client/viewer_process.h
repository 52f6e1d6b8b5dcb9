#pragma once
// Runs the viewer `Debugger` as a process in the present prefix (TELLWICK_PREFIX), for the
// client tests and benchmarks: its settings point the log file at a private file and set Log
// Client Connections as asked, then it is started offscreen and waited for until its window is
// found. At the end it is asked to close and, if it does not, killed.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Product.h"
#include "RegStrings.h"
#include "tellwick/tellwick.h"

namespace client_testing {

// The pane's lines: its text split at CR LF, without the empty piece after the last break.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

class ViewerProcess {
public:
    // logFile is created empty when missing, so that the viewer takes it as its log file.
    ViewerProcess(const std::string& program, const std::string& logFile,
                  const std::string& logConnect = "0") {
        if (!std::ifstream(logFile)) std::ofstream(logFile, std::ios::binary);
        WriteRegString(product::kProductKey, "LogFile", logFile);
        WriteRegString(product::kProductKey, "LogConnect", logConnect);
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1);
            if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // A box or dialog takes its default answer at once instead of waiting for a person.
            setenv("TELLWICK_DIALOG_ANSWERS", "/dev/null", 1);
            setenv("TELLWICK_DIALOG_LOG", (logFile + ".dialogs").c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ViewerProcess() { Stop(); }
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // True once the viewer's window is found; false when the process ended or time ran out.
    bool WaitUntilRunning(int timeoutMs = 30000) {
        auto deadline = Now() + std::chrono::milliseconds(timeoutMs);
        while (Now() < deadline) {
            if (tellwick_viewer_running()) return true;
            if (Reap(0)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Asks the viewer to close and waits for it to end; kills it after timeoutMs. Returns its
    // exit code, or -1 when it had to be killed or ended by a signal.
    int Stop(int timeoutMs = 15000) {
        if (pid_ <= 0) return exitCode_;
        tellwick_close();
        if (!Reap(timeoutMs)) {
            kill(pid_, SIGKILL);
            Reap(-1);
            exitCode_ = -1;
        }
        pid_ = -1;
        return exitCode_;
    }

    // Waits up to timeoutMs (negative: without limit) for the process to end.
    bool Reap(int timeoutMs) {
        if (pid_ <= 0) return true;
        auto deadline = Now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, timeoutMs < 0 ? 0 : WNOHANG);
            if (r == pid_) {
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid_ = -1;
                return true;
            }
            if (r < 0) return true;
            if (Now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // The process's resident memory in KiB (VmRSS of /proc/<pid>/status); -1 when unknown.
    long RssKiB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        }
        return -1;
    }

private:
    static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

    pid_t pid_ = -1;
    int exitCode_ = -1;
};

}  // namespace client_testing

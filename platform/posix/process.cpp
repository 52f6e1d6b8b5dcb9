// Stand-in for CreateProcessA with a command line and no application name: the program is
// found as the original platform finds it, and the child runs detached (a session of its own,
// standard streams on /dev/null, no inherited descriptors), like DETACHED_PROCESS with handles
// not inherited.

#include "platform/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "eintr.h"

namespace plat {
namespace {

using posix::RetryEintr;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

bool IsProgramFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A name with a '/' is a path; a bare name is looked for along PATH, as a Linux shell does.
std::optional<std::string> LocateFile(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (IsProgramFile(name)) return name;
        return std::nullopt;
    }
    const char* pathVar = std::getenv("PATH");
    std::string_view dirs = pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        std::size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (IsProgramFile(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(colon + 1);
    }
}

// The text as it stands, then with ".exe" appended.
std::optional<std::string> LocateProgram(const std::string& name) {
    if (auto found = LocateFile(name)) return found;
    return LocateFile(name + ".exe");
}

struct ParsedCommand {
    std::string program;
    std::string argument;  // the rest of the line; empty when there is none
};

// An unquoted program path may contain blanks: at each blank, from the left, the text before it
// is tried as a program, and at last the whole line. A quoted path is taken as it stands.
std::optional<ParsedCommand> ParseCommandLine(std::string_view line) {
    line = TrimLeft(line);
    if (!line.empty() && line.front() == '"') {
        std::size_t close = line.find('"', 1);
        std::string name(line.substr(1, close == std::string_view::npos ? close : close - 1));
        std::string_view rest = close == std::string_view::npos ? "" : line.substr(close + 1);
        if (auto program = LocateFile(name))
            return ParsedCommand{*program, std::string(TrimLeft(rest))};
        return std::nullopt;
    }
    for (std::size_t end = 1; end <= line.size(); ++end) {
        bool atBlank = end == line.size() || IsBlank(line[end]);
        if (!atBlank || IsBlank(line[end - 1])) continue;
        if (auto program = LocateProgram(std::string(line.substr(0, end))))
            return ParsedCommand{*program, std::string(TrimLeft(line.substr(end)))};
    }
    return std::nullopt;
}

// Everything the child needs is prepared before fork: a process with threads may only make
// async-signal-safe calls between fork and exec.
struct ChildSetup {
    std::vector<char*> argv;
    sigset_t emptyMask;
    int descriptorLimit;
};

[[noreturn]] void ReportAndExit(int reportFd) {
    int error = errno;
    ssize_t ignored = ::write(reportFd, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// Standard streams on /dev/null, every other descriptor closed at exec, default signal handling.
void DetachStreamsAndSignals(const ChildSetup& setup) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        if (null > 2) ::close(null);
    }
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd < setup.descriptorLimit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &byDefault, nullptr);
    ::sigprocmask(SIG_SETMASK, &setup.emptyMask, nullptr);
}

// Runs in the first child: a new session, then a second fork whose child runs the program. The
// first child exits at once, so the program is adopted by init and never becomes our zombie.
[[noreturn]] void RunDetached(const ChildSetup& setup, int reportFd) {
    if (reportFd <= 2) reportFd = ::fcntl(reportFd, F_DUPFD_CLOEXEC, 3);
    if (::setsid() < 0) ReportAndExit(reportFd);
    pid_t grandchild = ::fork();
    if (grandchild < 0) ReportAndExit(reportFd);
    if (grandchild > 0) ::_exit(0);
    DetachStreamsAndSignals(setup);
    ::execv(setup.argv[0], setup.argv.data());
    ReportAndExit(reportFd);
}

bool Launch(ParsedCommand& command, std::string* error) {
    ChildSetup setup;
    setup.argv.push_back(command.program.data());
    if (!command.argument.empty()) setup.argv.push_back(command.argument.data());
    setup.argv.push_back(nullptr);
    sigemptyset(&setup.emptyMask);
    struct rlimit limit;
    setup.descriptorLimit = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                                ? int(limit.rlim_cur)
                                : 65536;
    auto fail = [&](int code) {
        if (error) *error = "Cannot start " + command.program + ": " + std::strerror(code);
        return false;
    };

    // The report pipe closes at the program's exec; an errno arrives on it when a step failed.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fail(errno);
    pid_t child = ::fork();
    if (child < 0) {
        int code = errno;
        ::close(report[0]), ::close(report[1]);
        return fail(code);
    }
    if (child == 0) {
        ::close(report[0]);
        RunDetached(setup, report[1]);
    }
    ::close(report[1]);
    int childError = 0;
    ssize_t got = RetryEintr([&] { return ::read(report[0], &childError, sizeof childError); });
    ::close(report[0]);
    RetryEintr([&] { return ::waitpid(child, nullptr, 0); });
    if (got == ssize_t(sizeof childError)) return fail(childError);
    return true;
}

}  // namespace

bool CreateProcessDetached(const std::string& commandLine, std::string* error) {
    std::optional<ParsedCommand> command = ParseCommandLine(commandLine);
    if (!command) {
        if (error)
            *error =
                "No program file found at the start of the command line \"" + commandLine + "\"";
        return false;
    }
    return Launch(*command, error);
}

int CurrentProcessId() {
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

}  // namespace plat

// End-to-end benchmark of the client channel: a Debugger started offscreen in a private prefix,
// driven through the client library.
//
//   bench_client_e2e [--prints N] [--memory-prints N] [--load-clients N] [--load-prints N]
//
// 1. Rate: one client process sends N synchronous prints of 100 bytes (default 100,000); the
//    rate is set against a raw Unix-socket request/reply between two processes measured in the
//    same run, right before and right after. Afterwards the pane is saved and compared with what
//    the trim rule gives for those messages.
// 2. Memory: the viewer's VmRSS after the first 1,000 prints and after --memory-prints
//    (default 1,000,000); the growth must stay within 10 MB.
// 3. Load: --load-clients processes (default 8) print --load-prints lines each (default
//    10,000) at once; the pane afterwards must be the trim rule's result for that many lines,
//    each line whole, none twice, each client's lines in order up to its last.
// 4. LoadMessages of the largest file the viewer accepts: the time of the load and of the next
//    print (which trims the pane), and checks that the pane held the file, then the trim.
// Exit status 0 when every check and target holds.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PaneFiles.h"
#include "raw_socket.h"
#include "tellwick/tellwick.h"
#include "trim_reference.h"
#include "viewer_process.h"

namespace {

using client_testing::Lines;
using Clock = std::chrono::steady_clock;

struct Options {
    int prints = 100000;
    int memoryPrints = 1000000;
    int loadClients = 8;
    int loadPrints = 10000;
};

bool allGood = true;

void Check(bool ok, const char* what) {
    std::printf("  %-58s %s\n", what, ok ? "PASS" : "FAIL");
    if (!ok) allGood = false;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

void WriteFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Message i of the rate run: 100 bytes.
std::string RateMessage(int i) {
    char head[32];
    int n = std::snprintf(head, sizeof head, "print %07d ", i);
    std::string text(head, std::size_t(n));
    for (std::size_t k = 0; text.size() < 100; ++k) text += char('a' + (i + k) % 26);
    return text;
}

// Line i of load client c: always 40 bytes.
std::string LoadLine(int c, int i) {
    char line[64];
    std::snprintf(line, sizeof line, "client %02d line %06d payload-%06d-%02d", c, i, i, c);
    return line;
}

void PrintOrDie(const std::string& text) {
    if (tellwick_print_n(text.data(), text.size()) != TELLWICK_OK) {
        std::fprintf(stderr, "print failed: %s\n", tellwick_last_error());
        std::exit(2);
    }
}

std::string SavePane(const std::string& dir) {
    std::string path = dir + "/pane.txt";
    if (tellwick_save(path.c_str()) != TELLWICK_OK) {
        std::fprintf(stderr, "save failed: %s\n", tellwick_last_error());
        std::exit(2);
    }
    return ReadFile(path);
}

void RateRun(const Options& o, const std::string& dir) {
    std::printf("\n1. %d synchronous prints of 100 bytes from one process\n", o.prints);
    double rawBefore = bench::RawSocketRoundTrips(o.prints, 100);
    tellwick_clear();
    auto start = Clock::now();
    for (int i = 0; i < o.prints; ++i) PrintOrDie(RateMessage(i));
    double rate = o.prints / Seconds(start);
    double rawAfter = bench::RawSocketRoundTrips(o.prints, 100);
    double raw = (rawBefore + rawAfter) / 2;
    std::printf("  raw Unix-socket request/reply: %.0f/s (before %.0f, after %.0f)\n", raw,
                rawBefore, rawAfter);
    std::printf("  tellwick_print end to end:     %.0f/s (%.1f us each)\n", rate, 1e6 / rate);
    std::printf("  ratio to raw:                  %.2f\n", rate / raw);
    Check(rate / raw >= 0.5, "rate at least 1/2 of the raw request/reply");

    std::string expected;
    for (int i = 0; i < o.prints; ++i) bench::AddMessage(expected, RateMessage(i));
    std::string pane = SavePane(dir);
    std::printf("  pane: %zu bytes, reference: %zu bytes\n", pane.size(), expected.size());
    Check(pane == expected, "pane text is exactly what the trim rule gives");
}

void MemoryRun(const Options& o, client_testing::ViewerProcess& viewer) {
    std::printf("\n2. viewer memory over %d prints\n", o.memoryPrints);
    tellwick_clear();
    for (int i = 0; i < 1000; ++i) PrintOrDie(RateMessage(i));
    long first = viewer.RssKiB();
    auto start = Clock::now();
    for (int i = 1000; i < o.memoryPrints; ++i) PrintOrDie(RateMessage(i));
    double seconds = Seconds(start);
    long last = viewer.RssKiB();
    std::printf("  VmRSS after 1,000: %ld KiB; after %d: %ld KiB; growth %ld KiB\n", first,
                o.memoryPrints, last, last - first);
    std::printf("  (%.0f prints/s over the run)\n", (o.memoryPrints - 1000) / seconds);
    Check(first > 0 && last - first <= 10 * 1024, "growth within 10 MB");
}

// The pane after the load run: the trim rule's result for that many 40-byte lines, each whole
// line a client's line, none twice, each client's lines a run in order up to its last.
bool LoadPaneIsSound(const std::string& pane, const Options& o) {
    std::string model;
    const std::string sample = LoadLine(0, 0);
    for (int n = 0; n < o.loadClients * o.loadPrints; ++n) bench::AddMessage(model, sample);
    std::vector<std::string> got = Lines(pane), want = Lines(model);
    if (got.size() != want.size() || pane.size() != model.size()) return false;
    std::map<int, std::vector<int>> seen;
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (got[k].size() != want[k].size()) return false;
        if (want[k].size() != sample.size()) {  // the trim notice, or a line the trim cut
            if (want[k].rfind(bench::kTrimNotice, 0) == 0 && got[k] != want[k]) return false;
            continue;
        }
        int c = -1, i = -1;
        if (std::sscanf(got[k].c_str(), "client %d line %d", &c, &i) != 2 || c < 0 ||
            c >= o.loadClients || got[k] != LoadLine(c, i))
            return false;
        seen[c].push_back(i);
    }
    for (auto& [c, numbers] : seen) {
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            if (numbers[k] != o.loadPrints - int(numbers.size() - k)) return false;
        }
    }
    return true;
}

void LoadRun(const Options& o, const std::string& dir) {
    std::printf("\n3. %d client processes x %d prints at once\n", o.loadClients, o.loadPrints);
    tellwick_clear();
    auto start = Clock::now();
    std::vector<pid_t> pids;
    for (int c = 0; c < o.loadClients; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < o.loadPrints; ++i) {
                std::string line = LoadLine(c, i);
                if (tellwick_print(line.c_str()) != TELLWICK_OK) _exit(1);
            }
            _exit(0);
        }
        pids.push_back(pid);
    }
    bool allExited0 = true;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        allExited0 = allExited0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    double seconds = Seconds(start);
    int total = o.loadClients * o.loadPrints;
    std::printf("  %d prints in %.2f s: %.0f/s\n", total, seconds, total / seconds);
    Check(allExited0, "every client delivered every print");
    Check(LoadPaneIsSound(SavePane(dir), o), "pane: trim rule's shape, lines whole and in order");
}

void LargestLoadRun(const std::string& dir) {
    std::printf("\n4. LoadMessages of the largest accepted file (%llu bytes)\n",
                static_cast<unsigned long long>(kMaxLoadBytes));
    std::string text;
    for (int i = 0; text.size() < kMaxLoadBytes; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "line %07d of the largest file %s\r\n", i,
                      std::string(60, char('a' + i % 26)).c_str());
        text += line;
    }
    text.resize(kMaxLoadBytes);
    std::string path = dir + "/largest.txt";
    WriteFile(path, text);
    auto start = Clock::now();
    tellwick_status loaded = tellwick_load(path.c_str());
    double loadSeconds = Seconds(start);
    start = Clock::now();
    std::string pane = SavePane(dir);
    double saveSeconds = Seconds(start);
    // The next message finds the pane far past its capacity and trims it at once.
    start = Clock::now();
    tellwick_status printed = tellwick_print("after load");
    double printSeconds = Seconds(start);
    std::printf("  load %.3f s; save %.3f s; next print (trims the pane) answered in %.3f s\n",
                loadSeconds, saveSeconds, printSeconds);
    Check(loaded == TELLWICK_OK && printed == TELLWICK_OK, "load and the next print delivered");
    Check(pane == text, "pane held the whole file after the load");
    bench::AddMessage(text, "after load");
    Check(SavePane(dir) == text, "after the next print, what the trim rule gives");
}

Options Parse(int argc, char** argv) {
    Options o;
    std::map<std::string, int*> flags = {{"--prints", &o.prints},
                                         {"--memory-prints", &o.memoryPrints},
                                         {"--load-clients", &o.loadClients},
                                         {"--load-prints", &o.loadPrints}};
    for (int i = 1; i < argc; ++i) {
        auto it = flags.find(argv[i]);
        if (it == flags.end() || i + 1 >= argc || std::atoi(argv[i + 1]) <= 0) {
            std::fprintf(stderr,
                         "usage: %s [--prints N] [--memory-prints N] [--load-clients N] "
                         "[--load-prints N]\n",
                         argv[0]);
            std::exit(2);
        }
        *it->second = std::atoi(argv[++i]);
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result as it comes, also into a file
    std::string tmpl = (std::filesystem::temp_directory_path() / "tellwick-bench-XXXXXX");
    if (!mkdtemp(tmpl.data())) return 2;
    const std::string dir = tmpl;
    setenv("TELLWICK_PREFIX", dir.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::printf("Debugger offscreen in the private prefix %s\n", dir.c_str());
    {
        client_testing::ViewerProcess viewer(std::string(TELLWICK_BIN_DIR) + "/Debugger",
                                             dir + "/DebugLog.txt");
        if (!viewer.WaitUntilRunning()) {
            std::fprintf(stderr, "Debugger did not start\n");
            return 2;
        }
        RateRun(o, dir);
        MemoryRun(o, viewer);
        LoadRun(o, dir);
        LargestLoadRun(dir);
        tellwick_clear();  // a small log file to write at close
        std::printf("\nviewer closed with exit code %d\n", viewer.Stop());
    }
    std::filesystem::remove_all(dir);
    std::printf("%s\n", allGood ? "all checks passed" : "SOME CHECKS FAILED");
    return allGood ? 0 : 1;
}

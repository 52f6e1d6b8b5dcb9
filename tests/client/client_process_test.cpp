// The client library and `tellwick` against a running viewer (and without one), as processes in
// a private prefix. The pane is checked by having the viewer save it.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tellwick/tellwick.h"
#include "tellwick/tellwick.hpp"
#include "test_support.h"
#include "viewer_process.h"

extern char** environ;

namespace {

using client_testing::Lines;
using client_testing::ViewerProcess;
using testing_support::BinPath;
using testing_support::ReadAll;

using testing_support::ScopedPrefix;
using testing_support::TempDir;
using testing_support::WriteAll;

// The line that client id prints as its i-th; tw_c_print_client makes the same.
std::string LoadLine(int id, int i) {
    char line[128];
    std::snprintf(line, sizeof line, "c%d n%05d \xC3\x84\xC3\x96\xC3\x9C-abcdefghijklmnop end%05d",
                  id, i, i);
    return line;
}

// Starts argv with standard input from stdinFile and returns its pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& stdinFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int ExitCode(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A viewer in a private prefix with a private log file, Log Client Connections off unless a
// test says otherwise.
class ClientViewerTest : public testing::Test {
protected:
    void StartViewer(const std::string& logConnect = "0") {
        viewer_ =
            std::make_unique<ViewerProcess>(BinPath("Debugger"), dir_ / "DebugLog.txt", logConnect);
        ASSERT_TRUE(viewer_->WaitUntilRunning()) << "Debugger did not start";
        ASSERT_EQ(tellwick_clear(), TELLWICK_OK) << tellwick_last_error();
    }

    std::string Pane() {
        std::string path = dir_ / "pane.txt";
        EXPECT_EQ(tellwick_save(path.c_str()), TELLWICK_OK) << tellwick_last_error();
        return ReadAll(path);
    }

    testing_support::RunResult Tellwick(const std::vector<std::string>& args,
                                        const std::string& stdinText = "") {
        std::vector<std::string> argv{BinPath("tellwick")};
        argv.insert(argv.end(), args.begin(), args.end());
        return testing_support::Run(argv, {}, stdinText);
    }

    ScopedPrefix prefix_;
    TempDir dir_;
    std::unique_ptr<ViewerProcess> viewer_;
};

// Eight clients printing at once, four through `tellwick print` on the static library and four
// in C on the shared one: every line arrives exactly once, whole, and each client's lines in
// the order it sent them.
TEST_F(ClientViewerTest, EightClientsAtOnceLoseMixAndDoubleNothing) {
    StartViewer();
    constexpr int kClients = 8, kLines = 50;  // 8 x 50 lines stay below the pane's trim point
    std::vector<pid_t> pids;
    for (int c = 0; c < kClients; ++c) {
        std::string input;
        for (int i = 0; i < kLines; ++i) input += LoadLine(c, i) + "\n";
        std::string file = dir_ / ("input" + std::to_string(c));
        WriteAll(file, input);
        if (c % 2 == 0)
            pids.push_back(Spawn({BinPath("tellwick"), "print"}, file));
        else
            pids.push_back(Spawn({TW_C_CLIENT, std::to_string(c), std::to_string(kLines)}, file));
    }
    for (pid_t pid : pids) EXPECT_EQ(ExitCode(pid), 0);

    std::vector<std::string> lines = Lines(Pane());
    std::map<int, std::vector<std::string>> byClient;
    for (const std::string& line : lines) byClient[line[1] - '0'].push_back(line);
    ASSERT_EQ(lines.size(), std::size_t(kClients * kLines));
    for (int c = 0; c < kClients; ++c) {
        std::vector<std::string> expected;
        for (int i = 0; i < kLines; ++i) expected.push_back(LoadLine(c, i));
        EXPECT_EQ(byClient[c], expected) << "client " << c;
    }
}

// A text longer than the buffer arrives as several lines, cut between characters, which
// together give the text back (through the C++ layer).
TEST_F(ClientViewerTest, LongTextArrivesInLinesCutBetweenCharacters) {
    StartViewer();
    std::string text;
    for (int i = 0; text.size() < 10000; ++i) text += (i % 3 == 0) ? "\xE2\x82\xAC" : "ab";
    ASSERT_EQ(tellwick::Print(text), tellwick::Status::kOK) << tellwick::LastError();
    ASSERT_EQ(tellwick::Print("after"), tellwick::Status::kOK);

    std::vector<std::string> lines = Lines(Pane());
    ASSERT_EQ(lines.size(), 4u);  // 10000+ bytes: three pieces, then "after"
    std::string joined;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_LE(lines[i].size(), std::size_t(TELLWICK_MAX_TEXT));
        EXPECT_NE(static_cast<unsigned char>(lines[i][0]) & 0xC0, 0x80);
        joined += lines[i];
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(lines[3], "after");
}

// A viewer that does not answer: the send gives up after the timeout with its own code, and
// the writers' lock is free again for the next client.
TEST_F(ClientViewerTest, SendTimesOutOnAViewerThatDoesNotAnswer) {
    StartViewer();
    ASSERT_EQ(kill(viewer_->Pid(), SIGSTOP), 0);
    tellwick_set_timeout(300);
    EXPECT_EQ(tellwick_print("stalled"), TELLWICK_TIMEOUT);
    EXPECT_NE(std::string(tellwick_last_error()).find("did not answer"), std::string::npos);
    auto cli = Tellwick({"--send-timeout", "0.3", "print", "stalled too"});
    EXPECT_EQ(cli.exitCode, 3) << cli.err;
    EXPECT_NE(cli.err.find("did not answer"), std::string::npos) << cli.err;
    tellwick_set_timeout(10000);
    ASSERT_EQ(kill(viewer_->Pid(), SIGCONT), 0);

    EXPECT_EQ(Tellwick({"print", "awake"}).exitCode, 0);
    std::vector<std::string> lines = Lines(Pane());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "awake");
}

// With "LogConnect" at "1", each client process announces itself once, before its first line.
TEST_F(ClientViewerTest, LogConnectAnnouncesEachProcessOnce) {
    StartViewer("1");
    auto first = Tellwick({"print", "one"});
    auto second = Tellwick({"print", "two"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    WriteAll(dir_ / "empty", "");
    EXPECT_EQ(ExitCode(Spawn({TW_C_CLIENT, "7", "2"}, dir_ / "empty")), 0);

    // This process announced itself before the clear that StartViewer sends, so it is gone.
    std::vector<std::string> lines = Lines(Pane());
    ASSERT_EQ(lines.size(), 7u) << "two tellwick runs and one C client, each announced";
    const std::string tellwick = "Client connected: " + BinPath("tellwick") + " (pid ";
    EXPECT_EQ(lines[0].rfind(tellwick, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "one");
    EXPECT_EQ(lines[2].rfind(tellwick, 0), 0u) << lines[2];
    EXPECT_NE(lines[0], lines[2]) << "two processes, two pids";
    EXPECT_EQ(lines[3], "two");
    EXPECT_EQ(lines[4].rfind("Client connected: " + std::string(TW_C_CLIENT) + " (pid ", 0), 0u)
        << lines[4];
    EXPECT_EQ(lines[5], LoadLine(7, 0));
    EXPECT_EQ(lines[6], LoadLine(7, 1));
}

// Every command of `tellwick` reaches the viewer: print from arguments and from standard
// input (CR LF and LF line ends, an empty line), save to a path relative to the caller's
// folder, clear, load, a raw send with text, and close, after which the log file holds the
// pane.
TEST_F(ClientViewerTest, CommandsReachTheViewer) {
    StartViewer();
    EXPECT_EQ(Tellwick({"print", "hello", "world"}).exitCode, 0);
    EXPECT_EQ(Tellwick({"print"}, "one\r\ntwo\n\nthree").exitCode, 0);
    auto save = testing_support::Run(
        {"/bin/sh", "-c",
         "cd '" + dir_.path() + "' && '" + BinPath("tellwick") + "' save relative.txt"});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    const std::string expected = "hello world\r\none\r\ntwo\r\n\r\nthree\r\n";
    EXPECT_EQ(ReadAll(dir_ / "relative.txt"), expected);

    EXPECT_EQ(Tellwick({"clear"}).exitCode, 0);
    EXPECT_EQ(Pane(), "");
    EXPECT_EQ(Tellwick({"load", dir_ / "relative.txt"}).exitCode, 0);
    auto send = Tellwick({"send", "WM_DEBUG_PRINT", "7", "-1", "--text", "raw"});
    EXPECT_EQ(send.exitCode, 0) << send.err;
    EXPECT_EQ(send.out, "0\n");
    EXPECT_EQ(Pane(), expected + "raw\r\n");

    auto close = Tellwick({"close", "--wait"});
    EXPECT_EQ(close.exitCode, 0) << close.err;
    EXPECT_TRUE(viewer_->Reap(10000));
    EXPECT_EQ(ReadAll(dir_ / "DebugLog.txt"), expected + "raw\r\n");
}

// Without a viewer every operation fails with its own code and a message that says so.
TEST(ClientWithoutViewer, EveryOperationSaysNoViewer) {
    ScopedPrefix prefix;
    std::vector<std::pair<const char*, tellwick_status>> calls = {
        {"print", tellwick_print("x")},        {"print_n", tellwick_print_n("x", 1)},
        {"load", tellwick_load("/tmp/x")},     {"save", tellwick_save("/tmp/x")},
        {"setlog", tellwick_setlog("/tmp/x")}, {"clear", tellwick_clear()},
        {"close", tellwick_close()},           {"send", tellwick_send(1025, 0, 0, "x", 0, nullptr)},
    };
    for (auto& [name, status] : calls) EXPECT_EQ(status, TELLWICK_NO_VIEWER) << name;
    EXPECT_NE(std::string(tellwick_last_error()).find("No viewer runs"), std::string::npos);
    EXPECT_NE(std::string(tellwick_last_error()).find(prefix.path()), std::string::npos);
    EXPECT_EQ(tellwick_viewer_running(), 0);

    auto print = testing_support::Run({BinPath("tellwick"), "print", "x"});
    EXPECT_EQ(print.exitCode, 1);
    EXPECT_NE(print.err.find("No viewer runs"), std::string::npos) << print.err;
    auto wait = testing_support::Run({BinPath("tellwick"), "wait", "--timeout", "0.2"});
    EXPECT_EQ(wait.exitCode, 1);
    EXPECT_NE(wait.err.find("no viewer"), std::string::npos) << wait.err;
}

// Usage errors exit 2 with a message on standard error, before any viewer is looked for.
TEST(ClientCommandLine, UsageErrorsExitTwo) {
    ScopedPrefix prefix;
    struct Row {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Row> rows = {
        {"no command", {}},
        {"unknown command", {"shout", "x"}},
        {"load without PATH", {"load"}},
        {"setlog with two paths", {"setlog", "a", "b"}},
        {"send without MSG", {"send"}},
        {"send with an unknown name", {"send", "WM_NOTHING"}},
        {"send with a bad WPARAM", {"send", "1025", "x1"}},
        {"send with a bad LPARAM", {"send", "1025", "0", "1.5"}},
        {"send with a text too long", {"send", "1025", "--text", std::string(4095, 'a')}},
        {"wait with a bad timeout", {"wait", "--timeout", "soon"}},
        {"print with an unknown option", {"print", "--loud", "x"}},
        {"bad send timeout", {"--send-timeout", "x", "clear"}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv{BinPath("tellwick")};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        auto r = testing_support::Run(argv);
        EXPECT_EQ(r.exitCode, 2) << row.name << ": " << r.err;
        EXPECT_FALSE(r.err.empty()) << row.name;
    }
    EXPECT_EQ(testing_support::Run({BinPath("tellwick"), "--help"}).exitCode, 0);
}

}  // namespace

// A viewer's window can be found a moment before its shared buffer exists: a print in that
// moment waits for the viewer's start-up to end, then delivers, instead of failing.
TEST(ClientViewerStart, APrintWhileTheViewerStartsWaitsForItsBuffer) {
    ScopedPrefix prefix;
    testing_support::Child viewer({TW_SLOW_START_VIEWER, "700"});
    ASSERT_EQ(viewer.ReadLine(), "window");
    EXPECT_EQ(tellwick_print("early"), TELLWICK_OK) << tellwick_last_error();
    EXPECT_EQ(tellwick_close(), TELLWICK_OK) << tellwick_last_error();
    EXPECT_EQ(viewer.Wait(), 0);
}

// Several processes of one test share one answer file and one log: each line is taken once, in
// order, and every process appends whole lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_log.h"
#include "platform/automation.h"
#include "test_support.h"

using testing_support::TempDir;
using testing_support::WriteAll;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct Channel {
    TempDir dir;
    std::string answers = dir / "answers.txt";
    std::string log = dir / "log.jsonl";
    // No display: automated boxes must not need one.
    std::map<std::string, std::string> Env() const {
        return {{"TELLWICK_DIALOG_ANSWERS", answers},
                {"TELLWICK_DIALOG_LOG", log},
                {"QT_QPA_PLATFORM", "xcb"},
                {"DISPLAY", ":93"}};
    }
};

// Consecutive processes take consecutive lines; once they run out the default is taken.
TEST(DialogProcesses, ConsecutiveProcessesTakeConsecutiveLines) {
    Channel ch;
    WriteAll(ch.answers, "No\nYes\nNo\n");
    auto first = testing_support::Run({DIALOG_PROBE, "message", "1"}, ch.Env(), "", 20000);
    auto second = testing_support::Run({DIALOG_PROBE, "message", "3"}, ch.Env(), "", 20000);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(Lines(first.out), (std::vector<std::string>{"7"}));
    EXPECT_EQ(Lines(second.out), (std::vector<std::string>{"6", "7", "6"}));

    auto log = ReadDialogLog(ch.log);
    ASSERT_EQ(log.size(), 4u);
    const std::vector<std::string> answers = {"No", "Yes", "No", "Yes"};
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(Str(log[i], "caption"), "Probe");
        EXPECT_EQ(Str(log[i], "answer"), answers[i]) << i;
    }
}

// Processes running at the same time never take the same line twice nor skip one. The
// children start together from a pipe and each takes many lines, so their reads overlap.
TEST(DialogProcesses, ConcurrentProcessesShareTheLinesExactlyOnce) {
    Channel ch;
    constexpr int kProcesses = 4, kEach = 300;
    std::string answers;
    for (int i = 0; i < kProcesses * kEach; ++i) answers += std::to_string(i) + "\n";
    WriteAll(ch.answers, answers);
    testing_support::ScopedEnv answersEnv("TELLWICK_DIALOG_ANSWERS", ch.answers);

    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(go[1]);
            char c;
            ssize_t ignored = read(go[0], &c, 1);  // returns at end of file: every child starts
            (void)ignored;
            std::string taken;
            for (int i = 0; i < kEach; ++i) taken += plat::NextDialogAnswer().value_or("-") + "\n";
            WriteAll(ch.dir / ("taken" + std::to_string(p)), taken);
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::vector<int> taken;
    for (int p = 0; p < kProcesses; ++p) {
        std::vector<int> mine;
        for (const std::string& line :
             Lines(testing_support::ReadAll(ch.dir / ("taken" + std::to_string(p)))))
            mine.push_back(line == "-" ? -1 : std::stoi(line));
        ASSERT_EQ(mine.size(), std::size_t(kEach));
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end())) << "process " << p;
        taken.insert(taken.end(), mine.begin(), mine.end());
    }
    std::sort(taken.begin(), taken.end());
    std::vector<int> expected(kProcesses * kEach);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(taken, expected);
}

}  // namespace

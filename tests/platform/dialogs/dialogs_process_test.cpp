// Several processes of one test share one answer file and one log: each line is taken once, in
// order, and every process appends whole lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialog_log.h"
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

// Processes running at the same time never take the same line twice nor skip one, and their
// log lines never mix.
TEST(DialogProcesses, ConcurrentProcessesShareTheLinesExactlyOnce) {
    Channel ch;
    constexpr int kProcesses = 4, kEach = 6;
    std::string answers;
    for (int i = 0; i < kProcesses * kEach; ++i)
        answers += ch.dir / ("f" + std::to_string(i)) + "\n";
    WriteAll(ch.answers, answers);

    std::vector<testing_support::RunResult> results(kProcesses);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProcesses; ++p)
        threads.emplace_back([&, p] {
            results[p] = testing_support::Run({DIALOG_PROBE, "save", std::to_string(kEach)},
                                              ch.Env(), "", 30000);
        });
    for (auto& t : threads) t.join();

    std::multiset<std::string> taken;
    for (const auto& r : results) {
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), std::size_t(kEach));
        // Each process sees its own lines in file order.
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](auto& a, auto& b) {
            auto num = [](const std::string& s) { return std::stoi(s.substr(s.rfind('f') + 1)); };
            return num(a) < num(b);
        })) << r.out;
        taken.insert(lines.begin(), lines.end());
    }
    std::multiset<std::string> expected;
    for (int i = 0; i < kProcesses * kEach; ++i)
        expected.insert(ch.dir / ("f" + std::to_string(i)) + ".txt");
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(ReadDialogLog(ch.log).size(), std::size_t(kProcesses * kEach));
}

}  // namespace

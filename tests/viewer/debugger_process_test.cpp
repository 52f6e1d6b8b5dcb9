// Debugger as a process: the log file across runs, the trim rule through the buffer, the
// single-instance rule, SetLogFile's error line and a close that a locked log file refuses.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "debugger_process.h"

namespace {

using testing_support::WriteAll;

const std::string kNotice = "***** System Limitations: Lines hat to be removed: ";

// Lines of 100 bytes (98 + CR LF), n bytes in all; n a multiple of 100.
std::string Lines(std::size_t n) {
    std::string s;
    while (s.size() < n) s += std::string(98, 'o') + "\r\n";
    return s;
}

TEST_F(DebuggerProcess, MessagesSurviveARestart) {
    ASSERT_TRUE(Start());
    Print("first");
    Print("second\r\nthird");
    Print("");
    ASSERT_TRUE(Close());
    const std::string firstRun = "first\r\nsecond\r\nthird\r\n\r\n";
    EXPECT_EQ(Log(), firstRun);

    ASSERT_TRUE(Start());
    Print("after");
    // A SIGTERM is a close request too.
    kill(pid_, SIGTERM);
    int code = -1;
    ASSERT_TRUE(Exited(20000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Log(), firstRun + "after\r\n");
}

TEST_F(DebuggerProcess, TrimRuleAppliesToMessagesFromTheBuffer) {
    struct Row {
        const char* name;
        std::string logBefore;
        std::string message;
        std::string logAfter;
    };
    const std::string m100(100, 'm');
    const std::string m4000(4000, 'L');
    const Row rows[] = {
        {"MessageThatFits", Lines(1000), m100, Lines(1000) + m100 + "\r\n"},
        {"ThresholdRemovesBlockOf4749", Lines(29900), m100,
         kNotice + "4749\r\n" + Lines(29900).substr(4749) + m100 + "\r\n"},
        {"LongMessageAtThresholdRemovesAll", Lines(29000), m4000,
         kNotice + "29000\r\n" + m4000 + "\r\n"},
        {"EmptyMessage", "a\r\n", "", "a\r\n\r\n"},
        {"CrLfInsideMessage", "", "one\r\ntwo", "one\r\ntwo\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WriteAll(log, r.logBefore);
        ASSERT_TRUE(Start());
        Print(r.message);
        ASSERT_TRUE(Close());
        EXPECT_TRUE(Log() == r.logAfter) << Log().size() << " bytes";
    }
}

TEST_F(DebuggerProcess, BufferIsReadFromOffsetOneUpToZeroOrItsEnd) {
    ASSERT_TRUE(Start());
    // Byte 0 never matters; a zero at offset 1 is an empty text.
    EXPECT_EQ(Send(product::WM_DEBUG_PRINT, "abc", 'X').result, 0);
    Send(product::WM_DEBUG_PRINT, "abc", '\0');
    Send(product::WM_DEBUG_PRINT, std::string(4094, 'w'));
    Send(product::WM_DEBUG_PRINT, "abc");  // the longer text's rest stays behind the zero
    Send(product::WM_DEBUG_PRINT, std::string(4095, 'n'), 0, true);
    Send(product::WM_DEBUG_PRINT, "", 'Q');
    ASSERT_TRUE(Close());
    EXPECT_EQ(Log(), "abc\r\nabc\r\n" + std::string(4094, 'w') + "\r\nabc\r\n" +
                         std::string(4095, 'n') + "\r\n\r\n");
}

TEST_F(DebuggerProcess, SaveClearLoadAndSetLogThroughMessages) {
    ASSERT_TRUE(Start());
    Print("kept");
    const std::string saved = dir / "saved.txt";
    Send(product::WM_DEBUG_SAVE, saved);
    Send(product::WM_DEBUG_CLEAR, "ignored");
    Send(product::WM_DEBUG_LOAD, dir / "no such file.txt");
    Send(product::WM_DEBUG_LOAD, saved);
    // A log file in a folder that does not exist: only the error line, in capitals.
    const std::string missing = dir / "missing/sub/a.txt";
    Send(product::WM_DEBUG_SETLOG, missing);
    // A new log file: the old one gets the pane, the new one exists only after the close.
    const std::string next = dir / "next.txt";
    Send(product::WM_DEBUG_SETLOG, next);
    EXPECT_FALSE(std::filesystem::exists(next));
    ASSERT_TRUE(Close());
    std::string upper = missing;
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    const std::string pane = "kept\r\nError: Cannot set LogFile to \"" + upper + "\"\r\n";
    EXPECT_EQ(testing_support::ReadAll(saved), "kept\r\n");
    EXPECT_EQ(Log(), pane);
    EXPECT_EQ(testing_support::ReadAll(next), pane);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(Dialogs(), "") << "no box for any of this";
}

TEST_F(DebuggerProcess, SecondViewerExitsWithoutTouchingAnything) {
    WriteAll(log, "old\r\n");
    ASSERT_TRUE(Start());
    const pid_t first = pid_;
    const auto logTime = std::filesystem::last_write_time(log);

    testing_support::RunResult second = testing_support::Run({program},
                                                             {{"QT_QPA_PLATFORM", "offscreen"},
                                                              {"TELLWICK_DIALOG_ANSWERS", answers},
                                                              {"TELLWICK_DIALOG_LOG", dialogs}},
                                                             "", 20000);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(Log(), "old\r\n");
    EXPECT_EQ(std::filesystem::last_write_time(log), logTime);
    EXPECT_EQ(Dialogs(), "");
    // The first viewer still answers.
    pid_ = first;
    Print("still here");
    ASSERT_TRUE(Close());
    EXPECT_EQ(Log(), "old\r\nstill here\r\n");
}

TEST_F(DebuggerProcess, LockedLogFileKeepsWindowOpenUntilLockGoes) {
    ASSERT_TRUE(Start());
    Print("precious");
    WriteAll(log, "");
    const int fd = open(log.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

    plat::SendMessage(Window(), plat::WM_CLOSE, 0, 0, 20000);
    EXPECT_FALSE(Exited(500)) << "the close was abandoned";
    EXPECT_TRUE(Window()) << "the window is still there";
    const std::string box = Dialogs();
    EXPECT_NE(box.find("\"caption\":\"Quorix Tellwick\""), std::string::npos) << box;
    EXPECT_NE(box.find("Cannot create file " + log + "."), std::string::npos) << box;
    EXPECT_NE(box.find("\"icon\":\"error\""), std::string::npos) << box;
    // The viewer works on.
    Print("later");

    close(fd);
    ASSERT_TRUE(Close());
    EXPECT_EQ(Log(), "precious\r\nlater\r\n");
}

}  // namespace

// Starting a command line detached: the program path is found as the original platform finds
// an unquoted one, the rest of the line is one argument, and the child is on its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "test_support.h"

using testing_support::ReadAll;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteAll;

namespace {

// A shell script that records, under its own name, how many arguments it got and each one on a
// line of its own in $RECORD_DIR, then does what $THEN says.
void MakeRecorder(const std::string& path, const std::string& tag) {
    WriteAll(path,
             "#!/bin/sh\n"
             "{ echo \"" +
                 tag +
                 "\"; echo $#; for a in \"$@\"; do echo \"[$a]\"; done; "
                 "echo $$; } > \"$RECORD_DIR/record.tmp\"\n"
                 "mv \"$RECORD_DIR/record.tmp\" \"$RECORD_DIR/record\"\n"
                 "eval \"$THEN\"\n");
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// Waits up to ten seconds for the recorder's output.
std::string AwaitRecord(const std::string& dir) {
    std::string path = dir + "/record";
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path)) return ReadAll(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(nothing started)";
}

struct StartCase {
    const char* name;
    std::string commandLine;  // "<dir>" stands for the folder with blanks
    std::string expected;     // the record: which program, argument count and arguments
};

std::string Expand(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("<dir>")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

}  // namespace

// Each command line starts the program that the original platform would pick, with the rest of
// the line as one argument.
TEST(CreateProcessDetached, FindsTheProgramAndPassesTheRest) {
    TempDir root;
    std::string dir = root / "Program Files/My Tools";
    std::filesystem::create_directories(dir);
    MakeRecorder(dir + "/note pad.exe", "note pad.exe");
    MakeRecorder(dir + "/view", "view");
    MakeRecorder(dir + "/view er", "view er");
    MakeRecorder(dir + "/plain", "plain");
    ScopedEnv record("RECORD_DIR", root.path());
    ScopedEnv then("THEN", "");

    const StartCase cases[] = {
        {"blanks in the path, argument with blanks", "<dir>/note pad.exe <dir>/Read me.txt",
         "note pad.exe\n1\n[<dir>/Read me.txt]\n"},
        {"\".exe\" appended to a candidate", "<dir>/note pad /tmp/a.txt",
         "note pad.exe\n1\n[/tmp/a.txt]\n"},
        {"the shortest path that names a program wins", "<dir>/view er x", "view\n1\n[er x]\n"},
        {"quoted path taken as it stands", "\"<dir>/view er\" x  y", "view er\n1\n[x  y]\n"},
        {"no rest, no argument", "<dir>/plain", "plain\n0\n"},
        {"blanks around the program", "  <dir>/plain   ", "plain\n0\n"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(root / "record");
        std::string error;
        ASSERT_TRUE(plat::CreateProcessDetached(Expand(c.commandLine, dir), &error)) << error;
        std::string got = AwaitRecord(root.path());
        EXPECT_EQ(got.substr(0, got.rfind('\n', got.size() - 2) + 1), Expand(c.expected, dir));
    }
}

// A line that names no startable program fails with a sentence that says so; nothing runs.
TEST(CreateProcessDetached, ReportsWhatCannotBeStarted) {
    TempDir root;
    WriteAll(root / "data.txt", "not a program");
    MakeRecorder(root / "tool", "tool");
    const std::string lines[] = {
        "",
        root / "missing.exe arg",
        root / "data.txt",
        "\"" + root / "missing dir/tool\" x",
        "\"" + root / "to\"ol",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        std::string error;
        EXPECT_FALSE(plat::CreateProcessDetached(line, &error));
        EXPECT_NE(error.find("command line"), std::string::npos) << error;
    }
    EXPECT_FALSE(plat::CreateProcessDetached(root / "missing.exe"));  // no error wanted
}

// A program that cannot be executed (a script whose interpreter is missing) is reported too.
TEST(CreateProcessDetached, ReportsAFailedStart) {
    TempDir root;
    WriteAll(root / "broken", "#!/no/such/interpreter\n");
    ASSERT_EQ(chmod((root / "broken").c_str(), 0755), 0);
    std::string error;
    EXPECT_FALSE(plat::CreateProcessDetached(root / "broken", &error));
    EXPECT_NE(error.find("Cannot start " + root / "broken"), std::string::npos) << error;
}

// The child runs in a session of its own, its standard streams on /dev/null, with none of our
// other descriptors, and it is not our child: nothing is left for us to reap.
TEST(CreateProcessDetached, ChildIsDetached) {
    TempDir root;
    MakeRecorder(root / "sleeper", "sleeper");
    ScopedEnv record("RECORD_DIR", root.path());
    ScopedEnv then("THEN", "exec sleep 30");
    int leaked = open("/dev/zero", O_RDONLY);  // inheritable on purpose
    ASSERT_GE(leaked, 3);
    std::string error;
    ASSERT_TRUE(plat::CreateProcessDetached(root / "sleeper", &error)) << error;
    close(leaked);
    std::string got = AwaitRecord(root.path());
    std::string pidText = got.substr(got.rfind('\n', got.size() - 2) + 1);
    pid_t pid = std::stoi(pidText);
    ASSERT_GT(pid, 1);

    EXPECT_NE(getsid(pid), getsid(0));
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // The script becomes sleep, which opens locale files for a moment while it starts; once it
    // has settled, its descriptors are 0, 1 and 2 on /dev/null.
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    const std::vector<std::string> expected{"0=/dev/null", "1=/dev/null", "2=/dev/null"};
    std::vector<std::string> targets;
    for (int i = 0; i < 500; ++i) {
        targets.clear();
        if (ReadAll("/proc/" + std::to_string(pid) + "/comm") == "sleep\n") {
            std::error_code ec;
            for (auto& e : std::filesystem::directory_iterator(fdDir, ec))
                targets.push_back(e.path().filename().string() + "=" +
                                  std::filesystem::read_symlink(e.path(), ec).string());
            std::sort(targets.begin(), targets.end());
            if (targets == expected) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(targets, expected);
    kill(pid, SIGKILL);
}

// The stand-in notepad, run as a process through the automation channel: it shows the file that
// its whole command line names and closes by itself when answers are automated.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process.h"

#include "test_support.h"

using testing_support::BinPath;
using testing_support::ReadAll;
using testing_support::ScopedEnv;

using testing_support::TempDir;
using testing_support::WriteAll;

// The arguments joined with blanks are the path; the window title names the file; a missing
// file is shown as an error instead of the text.
TEST(Notepad, ShowsTheFileNamedByItsArguments) {
    TempDir dir;
    WriteAll(dir / "Read me.txt", "Tellwick\r\nline two\r\n");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string expectedLine;
    } rows[] = {
        {"path split at its blank",
         {dir / "Read", "me.txt"},
         "{\"kind\":\"form\",\"caption\":\"Read me.txt - Notepad\",\"text\":\"" +
             dir / "Read me.txt" + "\",\"icon\":\"\""},
        {"path as one argument",
         {dir / "Read me.txt"},
         "{\"kind\":\"form\",\"caption\":\"Read me.txt - Notepad\",\"text\":\"" +
             dir / "Read me.txt" + "\",\"icon\":\"\""},
        {"missing file",
         {dir / "gone.txt"},
         "{\"kind\":\"form\",\"caption\":\"gone.txt - Notepad\",\"text\":\"" + dir / "gone.txt" +
             "\",\"icon\":\"error\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string log = dir / "dialogs.log", answers = dir / "answers.txt";
        WriteAll(log, "");
        WriteAll(answers, "");
        std::vector<std::string> argv{BinPath("notepad.exe")};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        auto result = testing_support::Run(
            argv, {{"TELLWICK_DIALOG_LOG", log}, {"TELLWICK_DIALOG_ANSWERS", answers}}, "", 20000);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::string line = ReadAll(log);
        EXPECT_EQ(line.substr(0, row.expectedLine.size()), row.expectedLine) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    }
}

// As the installer opens its readme: an unquoted command line of notepad's path and the readme's
// path, both with blanks, started detached, shows that readme.
TEST(Notepad, StartedFromAnUnquotedCommandLine) {
    TempDir dir;
    std::string windows = dir / "drive c/windows", setup = dir / "my setup";
    std::filesystem::create_directories(windows);
    std::filesystem::create_directories(setup);
    std::filesystem::copy_file(BinPath("notepad.exe"), windows + "/notepad.exe");
    WriteAll(setup + "/Readme.txt", "Read me\r\n");
    std::string log = dir / "dialogs.log", answers = dir / "answers.txt";
    WriteAll(answers, "");
    ScopedEnv logVar("TELLWICK_DIALOG_LOG", log), answersVar("TELLWICK_DIALOG_ANSWERS", answers);

    std::string error;
    ASSERT_TRUE(
        plat::CreateProcessDetached(windows + "/notepad.exe " + setup + "/Readme.txt", &error))
        << error;
    std::string line;
    for (int i = 0; i < 1000 && line.find('\n') == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        line = ReadAll(log);
    }
    EXPECT_EQ(line.substr(0, line.find(",\"buttons\"")),
              "{\"kind\":\"form\",\"caption\":\"Readme.txt - Notepad\",\"text\":\"" + setup +
                  "/Readme.txt\",\"icon\":\"\"");
}

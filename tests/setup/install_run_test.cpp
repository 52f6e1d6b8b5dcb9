// The installation run: folders, copy table, overwrite question, copy errors, the record and
// the closing messages, and the unattended answers of the Setup window.

#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "setup_fixture.h"

namespace setup_test {
namespace {

// The logged box text must match this byte for byte, including its \n\r\n\r breaks; Messages()
// appends "|answer" to it.
constexpr const char* kSuccess =
    "Tellwick successfully installed.\n\r\n\rTellwick is now installed on your Computer. Start "
    "Tellwick using the Delphi Tools menu. Refer to the 'Readme.txt' file for more details.";
constexpr const char* kErrorSummary =
    "At least one error occured during the installation.\n\r\n\rTellwick may be not properly "
    "installed. Please reinstall if you encounter any problems. Refer to the 'Readme.txt' file "
    "for more details.";

// Every test starts with a 3.0 installation registered. lib_ is its Lib folder and prog_ is the
// default program folder, both ending in a slash.
class InstallRun : public SetupFixture {
protected:
    // The base SetUp runs first: it writes the distribution files, the readme viewer script and an
    // empty answers file.
    void SetUp() override {
        SetupFixture::SetUp();
        root_ = InstallDelphi("3.0");
        lib_ = root_ + "/Lib/";
        prog_ = plat::DefaultProgramFilesDir() + "/Tellwick/";
    }
    // Starts Setup and presses Install on the start page (Express Setup ticked).
    std::unique_ptr<setup::TfrmSetup> Install() {
        auto form = Start();
        // Ended() changes within the click, so the whole run finishes before mouseClick returns.
        // Boxes take their answers from the answers file.
        EXPECT_FALSE(form->Ended());
        QTest::mouseClick(form->pbInstall, Qt::LeftButton);
        EXPECT_TRUE(form->Ended());
        return form;
    }
    // Reads a value under the current user's Transfer key for 3.0; a missing value gives "".
    std::string Transfer(const std::string& name) const {
        return ReadUserRegString("SOFTWARE\\Borland\\Delphi\\3.0\\Transfer", name, "");
    }
    std::string root_, lib_, prog_;
};

TEST_F(InstallRun, ExpressInstallCopiesEveryFileWritesTheRecordAndOpensTheReadme) {
    auto form = Install();
    // Each entry goes to lib_ or prog_ according to its folder. SetUp gave every source the unique
    // content "content of <source>", so a wrong source shows up as a mismatch.
    for (const product::CopyEntry& e : product::kCopyTable) {
        const std::string& folder = e.folder == product::TargetFolder::Library ? lib_ : prog_;
        EXPECT_EQ(ReadAll(folder + std::string(e.destination)),
                  ReadAll(DistFile(std::string(e.source))))
            << e.destination;
    }
    EXPECT_EQ(ReadRegString(product::kUninstallKey, "DisplayName", ""), "Quorix Tellwick 1.02");
    EXPECT_EQ(ReadRegString(product::kUninstallKey, "UninstallString", ""), prog_ + "Sweeper.exe");
    EXPECT_EQ(Product("LibraryPath"), lib_);
    EXPECT_EQ(Product("Floating"), "0");
    EXPECT_EQ(Product("LogConnect"), "1");
    EXPECT_EQ(Product("Path"), prog_);
    EXPECT_EQ(Product("LogFile"), prog_ + "DebugLog.txt");
    EXPECT_EQ(Transfer("Count"), "1");
    EXPECT_EQ(Transfer("Title0"), "Quorix Tellwick");
    EXPECT_EQ(Transfer("Path0"), prog_ + "Debugger.exe");
    EXPECT_EQ(Transfer("WorkingDir0"), prog_);
    EXPECT_TRUE(
        HasValue(plat::HKEY_CURRENT_USER, "SOFTWARE\\Borland\\Delphi\\3.0\\Transfer", "Params0"));
    // The run shows exactly one box: the success message, answered with OK.
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(kSuccess) + "|OK"});
    EXPECT_EQ(NotepadArgument(), DistFile("Readme.txt"));
    // Copies keep the source's time, so the next run finds nothing newer.
    EXPECT_EQ(plat::FileAge(prog_ + "Debugger.exe"), plat::FileAge(DistFile("Debugger.ex_")));
}

TEST_F(InstallRun, Delphi20GetsTheTwentyClientUnits) {
    // With 2.0 registered as well, the form chooses 2.0 and copies the entries' sourceFor20 files,
    // such as tk20.dc_.
    InstallDelphi("2.0");
    auto form = Install();
    EXPECT_EQ(form->DelphiVersion, "2.0");
    const std::string lib20 = Scratch("Delphi2.0") + "/Lib/";
    EXPECT_EQ(ReadAll(lib20 + "Tellwick.dcu"), "content of tk20.dc_");
    EXPECT_EQ(ReadAll(lib20 + "Mutewell.dcu"), "content of mw20.dc_");
    EXPECT_EQ(ReadUserRegString("SOFTWARE\\Borland\\Delphi\\2.0\\Transfer", "Title0", ""),
              "Quorix Tellwick");
}

TEST_F(InstallRun, SecondRunOverAnUnchangedInstallationAsksNothing) {
    Install();
    const auto first = Messages().size();
    Install();
    const auto messages = Messages();
    // The second run adds only the success box and asks no overwrite question. The Transfer count
    // stays at 1, so no second entry is added.
    ASSERT_EQ(messages.size(), first + 1);
    EXPECT_EQ(messages.back(), std::string(kSuccess) + "|OK");
    EXPECT_EQ(Transfer("Count"), "1");
}

TEST_F(InstallRun, NewerDestinationIsKeptWhenTheUserAnswersNo) {
    std::filesystem::create_directories(prog_);
    WriteAll(prog_ + "Readme.txt", "the user's newer readme");
    // The access time is left unchanged and the modification time is set an hour ahead, so the
    // destination is newer than its source.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    times[1].tv_sec = time(nullptr) + 3600;
    times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, (prog_ + "Readme.txt").c_str(), times, 0), 0);
    // The first line accepts the licence; the second answers the overwrite question with No.
    Answers({"I Agree", "No"});
    Install();
    const std::string question = prog_ + "Readme.txt already exisits.\n\r\n\r" +
                                 "The existing file is newer than the file you want to install. " +
                                 "Do you want to overwrite the existing file anyway?";
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{question + "|No", std::string(kSuccess) + "|OK"}));
    EXPECT_EQ(ReadAll(prog_ + "Readme.txt"), "the user's newer readme");
    EXPECT_EQ(ReadAll(prog_ + "FILE_ID.DIZ"), "content of FILE_ID.DIZ");
    // This is the second logged record, the one after the licence form: a question box whose
    // default button is Yes.
    const auto question_box = Log()[1];
    EXPECT_EQ(question_box["icon"].toString(), "question");
    EXPECT_EQ(question_box["default"].toString(), "Yes");
}

TEST_F(InstallRun, MissingSourceThenOkFinishesWithTheErrorSummaryAndNoNotepad) {
    // With its source removed, Demo.res alone fails to copy; after OK the run goes on with the
    // other files.
    std::filesystem::remove(DistFile("Demo.re_"));
    Answers({"I Agree", "OK"});
    Install();
    const std::string copyError =
        "An error occured when trying to copy the following file:"
        "\n\r\n\rFrom: " +
        DistFile("Demo.re_") + "\n\rTo: " + prog_ + "Demo.res";
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{copyError + "|OK", std::string(kErrorSummary) + "|OK"}));
    EXPECT_FALSE(std::filesystem::exists(prog_ + "Demo.res"));
    EXPECT_EQ(ReadAll(prog_ + "FILE_ID.DIZ"), "content of FILE_ID.DIZ");
    EXPECT_EQ(Transfer("Title0"), "Quorix Tellwick");
    EXPECT_EQ(Product("Path"), prog_);
    EXPECT_EQ(Product("LogFile"), prog_ + "DebugLog.txt");
    // A 1.5 s wait that returns "" shows the readme viewer is not started after an error.
    EXPECT_EQ(NotepadArgument(1500), "");
}

TEST_F(InstallRun, MissingSourceThenCancelStopsAtOnceWithOnlyTheFirstWrites) {
    std::filesystem::remove(DistFile("Debugger.ex_"));
    // Cancel at the first copy error ends the copying and leaves two boxes in all: the copy error
    // and the summary.
    Answers({"I Agree", "Cancel"});
    Install();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], std::string(kErrorSummary) + "|OK");
    // Writes made before the failing copy stay in place: the library unit, the uninstall entry and
    // LibraryPath. The product values and the Transfer key, written later, are absent.
    EXPECT_EQ(ReadAll(lib_ + "Tellwick.dcu"), "content of tk30.dc_");  // copied before
    EXPECT_FALSE(std::filesystem::exists(prog_ + "Sweeper.exe"));      // never reached
    EXPECT_EQ(ReadRegString(product::kUninstallKey, "UninstallString", ""), prog_ + "Sweeper.exe");
    EXPECT_EQ(Product("LibraryPath"), lib_);
    for (const char* name : {"Floating", "LogConnect", "Path", "LogFile"})
        EXPECT_FALSE(HasValue(plat::HKEY_LOCAL_MACHINE, product::kProductKey, name)) << name;
    EXPECT_FALSE(HasKey(plat::HKEY_CURRENT_USER, "SOFTWARE\\Borland\\Delphi\\3.0\\Transfer"));
    EXPECT_EQ(NotepadArgument(1500), "");
}

TEST_F(InstallRun, ProgramFolderTwoLevelsDownFailsEveryProgramFile) {
    auto form = Start();
    // The folder sits two levels under the missing "missing" folder, so every copy into it fails
    // while the library copies still succeed.
    const std::string deep = Scratch("missing/Tellwick/");
    form->efTellwickDestDir->setText(QString::fromStdString(deep));
    // There is one OK for each of the 11 program-folder copy errors.
    Answers(std::vector<std::string>(11, "OK"));
    QTest::mouseClick(form->pbInstall, Qt::LeftButton);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 12u);  // 11 program-folder files, then the summary
    EXPECT_EQ(messages.back(), std::string(kErrorSummary) + "|OK");
    EXPECT_EQ(ReadAll(lib_ + "Tellwick.dcu"), "content of tk30.dc_");
    // The path is recorded as typed, with its trailing slash, even though nothing could be copied
    // there.
    EXPECT_EQ(Product("Path"), deep);
}

TEST_F(InstallRun, EnterInAFolderFieldInstallsIntoTheNormalisedFolder) {
    auto form = StartOnFolderPage();
    // Stops here if the folder page window never became active, because the key press below
    // depends on focus.
    ASSERT_FALSE(HasFailure());
    const std::string typed = Scratch("typed");
    form->efTellwickDestDir->setFocus();
    form->efTellwickDestDir->setText(QString::fromStdString(typed));
    QTest::keyClick(form->efTellwickDestDir, Qt::Key_Return);
    EXPECT_TRUE(form->Ended());
    // Pressing Return starts the install, and the folder is recorded with a slash appended.
    EXPECT_EQ(Product("Path"), typed + "/");
    EXPECT_EQ(ReadAll(typed + "/Debugger.exe"), "content of Debugger.ex_");
}

TEST_F(InstallRun, AnswersDriveTheSetupWindowUnattended) {
    const std::string lib = Scratch("answer-lib"), prog = Scratch("answer-prog");
    // In order, these answer the licence, the Express checkbox, the install button and the two
    // folder fields.
    Answers({"I Agree", "Express Setup: off", "Install Tellwick", "Delphi library files: " + lib,
             "Tellwick files: " + prog});  // then the default: Continue; then OK
    auto form = Start();
    form->RunAnswers();
    EXPECT_TRUE(form->Ended());
    EXPECT_EQ(Product("LibraryPath"), lib + "/");
    EXPECT_EQ(Product("Path"), prog + "/");
    EXPECT_EQ(ReadAll(lib + "/Mutewell.dcu"), "content of mw30.dc_");
    std::vector<std::string> forms;
    // Only records of forms captioned with the Setup window's caption are collected, so the
    // licence form's answer is left out.
    for (const QJsonObject& r : Log())
        if (r["kind"].toString() == "form" && r["caption"].toString() == "Tellwick Setup")
            forms.push_back(r["answer"].toString().toStdString());
    // The fifth answer, Continue, is the default taken once the answer lines have run out.
    EXPECT_EQ(forms, (std::vector<std::string>{"Express Setup: off", "Install Tellwick",
                                               "Delphi library files: " + lib,
                                               "Tellwick files: " + prog, "Continue"}));
}

}  // namespace
}  // namespace setup_test

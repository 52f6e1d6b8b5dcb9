// Sweeper as a user runs it: the boxes it shows and what it leaves of an installation.

#include <filesystem>

#include "InstallFiles.h"
#include "Product.h"
#include "sweeper_fixture.h"

namespace fs = std::filesystem;
namespace ts = testing_support;
using namespace sweeper_test;

namespace {

const plat::HKEY kLM = plat::HKEY_LOCAL_MACHINE;

// Every file that Setup puts into the program folder.
std::vector<std::string> ProgramFiles() {
    std::vector<std::string> names;
    for (const product::CopyEntry& e : product::kCopyTable)
        if (e.folder == product::TargetFolder::Program) names.emplace_back(e.destination);
    return names;
}

// A removal leaves neither the product key nor the uninstall entry, but the vendor key stays.
void ExpectRecordRemoved() {
    EXPECT_FALSE(KeyExists(kLM, product::kProductKey));
    EXPECT_FALSE(KeyExists(kLM, product::kUninstallKey));
    EXPECT_TRUE(KeyExists(kLM, product::kVendorKey));
}

}  // namespace

// A confirmed run removes the whole installation; a second run only says it is gone.
TEST_F(SweeperFixture, RemovesTheInstallationThenReportsItGone) {
    Install();
    WriteToolsEntry("3.0", 0, {kViewerTitle, programFolder_ + "Debugger.exe", programFolder_, ""});
    WriteValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count", "1");

    ExpectConfirmedAndDone(RunSweeper({"OK"}), programFolder_);
    ExpectRecordRemoved();
    EXPECT_EQ(ReadValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count"), "0");
    EXPECT_FALSE(ReadToolsEntry("3.0", 0));
    EXPECT_FALSE(fs::exists(libraryFolder_ + "Tellwick.dcu"));
    EXPECT_FALSE(fs::exists(libraryFolder_ + "Mutewell.dcu"));
    EXPECT_TRUE(fs::exists(libraryFolder_ + "Classes.dcu")) << "Delphi's own files stay";
    // Run from elsewhere, Sweeper can delete every file of the folder and then the folder.
    EXPECT_FALSE(fs::exists(programFolder_));

    const std::string before = RegistrySnapshot();
    std::vector<Box> again = RunSweeper({"OK"});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].caption, "Uninstall");
    EXPECT_EQ(again[0].text, kAlreadyText);
    EXPECT_EQ(again[0].icon, "information");
    EXPECT_EQ(again[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(RegistrySnapshot(), before);
}

// Started as the installed "Sweeper.exe", it cannot remove its own file, so the folder stays
// for the user to delete, as the done box asks.
TEST_F(SweeperFixture, RunFromTheProgramFolderKeepsItsOwnFile) {
    Install();
    const std::string installed = programFolder_ + "Sweeper.exe";
    fs::copy_file(ts::BinPath("Sweeper"), installed, fs::copy_options::overwrite_existing);

    ExpectConfirmedAndDone(RunSweeper({"OK"}, "", installed), programFolder_);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(programFolder_))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Sweeper.exe"});
    ExpectRecordRemoved();
}

// When the Tools menu cannot be changed, the menu stays as it is and the removal goes on.
TEST_F(SweeperFixture, ReadOnlyToolsMenuStaysAndTheRunGoesOn) {
    Install();
    const ToolsEntry viewer{kViewerTitle, programFolder_ + "Debugger.exe", programFolder_, ""};
    WriteToolsEntry("3.0", 0, viewer);
    WriteValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count", "1");
    const std::string userHive = prefix_.path() + "/user.reg.db";
    ASSERT_TRUE(fs::exists(userHive));
    fs::permissions(userHive, fs::perms::owner_read | fs::perms::group_read);

    ExpectConfirmedAndDone(RunSweeper({"OK"}), programFolder_);
    EXPECT_EQ(ReadToolsEntry("3.0", 0), viewer);
    EXPECT_EQ(ReadValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count"), "1");
    ExpectRecordRemoved();
    EXPECT_FALSE(fs::exists(libraryFolder_ + "Tellwick.dcu"));
}

// Without "LibraryPath" nothing marks an installation: only the already-uninstalled box.
TEST_F(SweeperFixture, EmptyLibraryPathMeansAlreadyUninstalled) {
    libraryValue = "";
    Install();
    const std::string registry = RegistrySnapshot(), files = FilesSnapshot(files_.path());
    std::vector<Box> boxes = RunSweeper({"OK"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kAlreadyText);
    EXPECT_EQ(RegistrySnapshot(), registry);
    EXPECT_EQ(FilesSnapshot(files_.path()), files);
}

// Runs that must end without changing anything: the confirmation not answered OK, or a
// "Count" that is not a whole number.
struct UntouchedCase {
    const char* name;
    std::vector<std::string> answers;
    const char* count;
};
void PrintTo(const UntouchedCase& c, std::ostream* os) {
    *os << c.name;
}

class SweeperUntouched : public SweeperFixture,
                         public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(SweeperUntouched, LeavesRegistryAndFilesAsTheyWere) {
    Install();
    WriteToolsEntry("3.0", 0, {kViewerTitle, programFolder_ + "Debugger.exe", programFolder_, ""});
    WriteValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count", GetParam().count);
    const std::string registry = RegistrySnapshot(), files = FilesSnapshot(files_.path());

    std::vector<Box> boxes = RunSweeper(GetParam().answers);
    ExpectOnlyConfirmation(boxes, GetParam().answers.empty() ? "Cancel" : GetParam().answers[0]);
    EXPECT_EQ(RegistrySnapshot(), registry);
    EXPECT_EQ(FilesSnapshot(files_.path()), files);
}

INSTANTIATE_TEST_SUITE_P(Runs, SweeperUntouched,
                         ::testing::Values(UntouchedCase{"CancelPressed", {"Cancel"}, "1"},
                                           UntouchedCase{"NoAnswerTakesCancel", {}, "1"},
                                           UntouchedCase{"CountOfLetters", {"OK"}, "abc"},
                                           UntouchedCase{"CountWithTrailingLetters", {"OK"}, "1x"},
                                           UntouchedCase{
                                               "CountBeyond32Bits", {"OK"}, "4294967297"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Tools menu of Delphi 3.0 before and after a confirmed run.
struct ToolsCase {
    const char* name;
    std::vector<std::string> titles;  // entries 0..n-1 before the run
    const char* count;                // "Count" before; nullptr: absent
    std::vector<int> after;           // which original entry each index holds afterwards
    const char* countAfter;           // nullptr: absent
    bool longValues = false;          // Path, WorkingDir and Params beyond the read limit
};
void PrintTo(const ToolsCase& c, std::ostream* os) {
    *os << c.name;
}

class SweeperToolsMenu : public SweeperFixture, public ::testing::WithParamInterface<ToolsCase> {
protected:
    static ToolsEntry Entry(const ToolsCase& c, int i) {
        const std::string tag =
            "/tools/e" + std::to_string(i) + (c.longValues ? std::string(300, 'x') : std::string());
        return {c.titles[i], tag + "/run.exe", tag, "-p " + tag};
    }
};

TEST_P(SweeperToolsMenu, RemovesTheLastViewerEntryAndMovesLaterOnesDown) {
    const ToolsCase& c = GetParam();
    Install();
    for (int i = 0; i < int(c.titles.size()); ++i) WriteToolsEntry("3.0", i, Entry(c, i));
    if (c.count) WriteValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count", c.count);

    ExpectConfirmedAndDone(RunSweeper({"OK"}), programFolder_);
    for (int i = 0; i < int(c.after.size()); ++i)
        EXPECT_EQ(ReadToolsEntry("3.0", i), Entry(c, c.after[i])) << "entry " << i;
    for (int i = int(c.after.size()); i < int(c.titles.size()); ++i)
        EXPECT_FALSE(ReadToolsEntry("3.0", i)) << "entry " << i << " has values left";
    const auto countAfter = ReadValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count");
    if (c.countAfter) {
        EXPECT_EQ(countAfter, c.countAfter);
    } else {
        EXPECT_FALSE(countAfter);
    }
    ExpectRecordRemoved();
}

const std::string kQT = kViewerTitle;
INSTANTIATE_TEST_SUITE_P(
    Cases, SweeperToolsMenu,
    ::testing::Values(
        ToolsCase{"ViewerFirstOfThree", {kQT, "A", "B"}, "3", {1, 2}, "2"},
        ToolsCase{"ViewerMiddleOfThree", {"A", kQT, "B"}, "3", {0, 2}, "2"},
        ToolsCase{"ViewerLastOfThree", {"A", "B", kQT}, "3", {0, 1}, "2"},
        ToolsCase{"ViewerTheOnlyOne", {kQT}, "1", {}, "0"},
        ToolsCase{"TwoMatchesTheHigherGoes", {kQT, "A", kQT}, "3", {0, 1}, "2"},
        ToolsCase{"CaseOnlyDifferenceIsNoMatch", {"A", "quorix tellwick"}, "2", {0, 1}, "2"},
        ToolsCase{"EntriesBeyondCountAreNotSearched", {"A", kQT}, "1", {0, 1}, "1"},
        ToolsCase{"CountAbsent", {kQT}, nullptr, {0}, nullptr},
        ToolsCase{"CountOfAnImpossibleMenu", {kQT}, "2000000000", {0}, "2000000000"},
        ToolsCase{"LongValuesMoveWhole", {kQT, "A", "B"}, "3", {1, 2}, "2", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Setup and Sweeper pick the same Delphi version: the oldest with a "RootDir", else 5.0.
struct VersionCase {
    const char* name;
    std::vector<std::string> installed;
    std::string used;
};
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class SweeperDelphiVersion : public SweeperFixture,
                             public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SweeperDelphiVersion, UsesTheToolsMenuOfTheDetectedVersion) {
    Install();
    const std::string base = product::kDelphiKeyBase;
    plat::RegDeleteKey(kLM, base + "3.0");
    for (const std::string& v : GetParam().installed)
        WriteValue(kLM, base + v, "RootDir", files_ / ("Delphi " + v));
    const std::vector<std::string> versions{"2.0", "3.0", "4.0", "5.0"};
    for (const std::string& v : versions) {
        WriteToolsEntry(v, 0, {kViewerTitle, "Debugger.exe", "", ""});
        WriteValue(plat::HKEY_CURRENT_USER, TransferKey(v), "Count", "1");
    }

    ExpectConfirmedAndDone(RunSweeper({"OK"}), programFolder_);
    for (const std::string& v : versions) {
        const bool used = v == GetParam().used;
        EXPECT_EQ(ReadValue(plat::HKEY_CURRENT_USER, TransferKey(v), "Count"), used ? "0" : "1")
            << v;
        EXPECT_EQ(ReadToolsEntry(v, 0).has_value(), !used) << v;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SweeperDelphiVersion,
    ::testing::Values(VersionCase{"TwoAndFourTheOldestWins", {"4.0", "2.0"}, "2.0"},
                      VersionCase{"OnlyFour", {"4.0"}, "4.0"},
                      VersionCase{"NoneMeansFive", {}, "5.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sweep deletes what Setup installed and the viewer's log file, and nothing else.
struct SweepCase {
    const char* name;
    bool logInProgramFolder;
};
void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.name;
}

class SweeperSweep : public SweeperFixture, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweeperSweep, KeepsWhatSetupDidNotInstall) {
    const std::string elsewhere = files_ / "Logs/";
    fs::create_directories(elsewhere);
    logFileValue = (GetParam().logInProgramFolder ? programFolder_ : elsewhere) + "MyLog.txt";
    Install();
    ts::WriteAll(programFolder_ + "MyLog.txt", "log");
    ts::WriteAll(elsewhere + "MyLog.txt", "log elsewhere");
    ts::WriteAll(elsewhere + "Readme.txt", "not in the program folder");
    ts::WriteAll(programFolder_ + "notes.txt", "the user's");
    ts::WriteAll(programFolder_ + "debuglog.txt", "differs from DebugLog.txt in case");
    fs::create_directory(programFolder_ + "Sub");
    ts::WriteAll(programFolder_ + "Sub/Readme.txt", "in a subfolder");
    fs::permissions(programFolder_ + "Readme.txt", fs::perms::owner_read | fs::perms::group_read);

    ExpectConfirmedAndDone(RunSweeper({"OK"}), programFolder_);
    for (const std::string& name : ProgramFiles())
        EXPECT_EQ(fs::exists(programFolder_ + name), name == "Readme.txt") << name;
    EXPECT_EQ(ts::ReadAll(programFolder_ + "Readme.txt"), "Readme.txt") << "read-only file";
    EXPECT_EQ(fs::exists(programFolder_ + "MyLog.txt"), !GetParam().logInProgramFolder);
    EXPECT_EQ(ts::ReadAll(elsewhere + "MyLog.txt"), "log elsewhere");
    EXPECT_EQ(ts::ReadAll(elsewhere + "Readme.txt"), "not in the program folder");
    EXPECT_EQ(ts::ReadAll(programFolder_ + "notes.txt"), "the user's");
    EXPECT_TRUE(fs::exists(programFolder_ + "debuglog.txt"));
    EXPECT_EQ(ts::ReadAll(programFolder_ + "Sub/Readme.txt"), "in a subfolder");
    ExpectRecordRemoved();
}

INSTANTIATE_TEST_SUITE_P(LogFile, SweeperSweep,
                         ::testing::Values(SweepCase{"InProgramFolder", true},
                                           SweepCase{"Elsewhere", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Values that do not name the installation's folders make the run touch nothing else: no file
// outside the installation, not the current folder, not another folder.
struct BadFolderCase {
    const char* name;
    const char* library;  // a value starting with '/' lies in the test's folder
    const char* path;     // the same; nullptr: no "Path" value
    const char* shown;    // the folder that the done box names, the same way
    const char* runIn;    // the current folder: "cwd" holds installed names, "empty" nothing
};
void PrintTo(const BadFolderCase& c, std::ostream* os) {
    *os << c.name;
}

class SweeperBadFolders : public SweeperFixture,
                          public ::testing::WithParamInterface<BadFolderCase> {
protected:
    std::string Resolve(const std::string& value) {
        return !value.empty() && value[0] == '/' ? files_.path() + value : value;
    }
};

TEST_P(SweeperBadFolders, ChangeNothingOutsideTheInstallation) {
    const BadFolderCase& c = GetParam();
    libraryValue = Resolve(c.library);
    writePath = c.path != nullptr;
    if (c.path) pathValue = Resolve(c.path);
    Install();
    // A folder and a plain file beside the installation, holding names that Setup installs.
    const std::string cwd = files_ / "cwd/", empty = files_ / "empty/";
    fs::create_directories(cwd + "relative/Lib");
    fs::create_directories(empty);
    for (const std::string& dir : {cwd, cwd + "relative/", cwd + "relative/Lib/"}) {
        ts::WriteAll(dir + "Debugger.exe", "keep");
        ts::WriteAll(dir + "Tellwick.dcu", "keep");
    }
    ts::WriteAll(files_ / "plain", "keep");
    const std::string before = FilesSnapshot(cwd) + FilesSnapshot(empty);

    ExpectConfirmedAndDone(RunSweeper({"OK"}, files_ / c.runIn), Resolve(c.shown));
    EXPECT_EQ(FilesSnapshot(cwd) + FilesSnapshot(empty), before);
    EXPECT_TRUE(fs::is_directory(empty)) << "the current folder or a folder beside it went";
    EXPECT_EQ(ts::ReadAll(files_ / "plain"), "keep");
    if (pathValue != programFolder_ || !writePath) {
        EXPECT_TRUE(fs::exists(programFolder_ + "Debugger.exe")) << "a folder not named was swept";
    }
    ExpectRecordRemoved();
}

const char* const kProgram = "/Program Files/Tellwick/";
INSTANTIATE_TEST_SUITE_P(
    Values, SweeperBadFolders,
    ::testing::Values(
        BadFolderCase{"NoPathValue", "/Delphi 3/Lib/", nullptr, "", "cwd"},
        BadFolderCase{"PathWithoutFolder", "/Delphi 3/Lib/", "Tellwick", "", "empty"},
        BadFolderCase{"RelativePath", "/Delphi 3/Lib/", "relative/", "relative/", "cwd"},
        BadFolderCase{"PathNamesAFile", "/Delphi 3/Lib/", "/plain", "/", "cwd"},
        BadFolderCase{"PathNamesAMissingFolder", "/Delphi 3/Lib/", "/gone/", "/gone/", "cwd"},
        BadFolderCase{"MissingLibraryFolder", "/gone/Lib/", kProgram, kProgram, "cwd"},
        BadFolderCase{"RelativeLibraryFolder", "relative/Lib/", kProgram, kProgram, "cwd"}),
    [](const auto& info) { return std::string(info.param.name); });

// The round trip as a new user makes it: install with the distribution's Setup into a fresh
// prefix, then run the installed "Sweeper.exe" and look at what is left.

#include <algorithm>
#include <filesystem>

#include "Product.h"
#include "platform/prefix.h"
#include "sweeper_fixture.h"

namespace fs = std::filesystem;
namespace ts = testing_support;
using namespace sweeper_test;

namespace {

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs program in the present prefix with these answers; returns the boxes it showed.
std::vector<Box> RunAnswered(const std::string& program, const std::string& answers,
                             const ts::TempDir& scratch, const std::string& name) {
    ts::WriteAll(scratch / (name + ".answers"), answers);
    ts::RunResult r = ts::Run({program},
                              {{"TELLWICK_DIALOG_ANSWERS", scratch / (name + ".answers")},
                               {"TELLWICK_DIALOG_LOG", scratch / (name + ".jsonl")}},
                              "", 120000);
    EXPECT_FALSE(r.timedOut) << program;
    EXPECT_EQ(r.exitCode, 0) << program << ": " << r.err;
    return ReadBoxes(scratch / (name + ".jsonl"));
}

}  // namespace

TEST(SweeperRoundTrip, RemovesWhatSetupInstalled) {
    const std::string setup = std::string(TELLWICK_DIST_DIR) + "/Setup";
    if (!fs::exists(setup)) GTEST_SKIP() << "no distribution to install from: " << setup;
    ts::ScopedPrefix prefix;
    ts::TempDir scratch;

    // A fresh machine with Delphi 3.0, whose Tools menu already holds another tool.
    const std::string delphi = plat::SystemDrive() + "/Program Files/Borland/Delphi 3";
    fs::create_directories(delphi + "/Lib");
    ts::WriteAll(delphi + "/Lib/Classes.dcu", "");
    WriteValue(plat::HKEY_LOCAL_MACHINE, std::string(product::kDelphiKeyBase) + "3.0", "RootDir",
               delphi);
    const ToolsEntry other{"Image Editor", "C:\\Delphi\\imagedit.exe", "C:\\Delphi", ""};
    WriteToolsEntry("3.0", 0, other);
    WriteValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count", "1");

    const std::vector<Box> setupBoxes =
        RunAnswered(setup, "I Agree\nInstall Tellwick\nOK\n", scratch, "setup");
    ASSERT_TRUE(std::any_of(setupBoxes.begin(), setupBoxes.end(), [](const Box& b) {
        return b.text.starts_with("Tellwick successfully installed.");
    })) << ts::ReadAll(scratch / "setup.jsonl");
    const auto program = ReadValue(plat::HKEY_LOCAL_MACHINE, product::kProductKey, "Path");
    const auto library = ReadValue(plat::HKEY_LOCAL_MACHINE, product::kProductKey, "LibraryPath");
    ASSERT_TRUE(program && library);
    ASSERT_TRUE(fs::exists(*program + "Sweeper.exe"));
    ASSERT_TRUE(fs::exists(*library + "Tellwick.dcu"));
    ASSERT_EQ(ReadValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count"), "2");

    ExpectConfirmedAndDone(RunAnswered(*program + "Sweeper.exe", "OK\nOK\n", scratch, "sweeper"),
                           *program);

    // The registry: the record and the uninstall entry gone, the vendor key and the other
    // tool's menu item left.
    EXPECT_FALSE(KeyExists(plat::HKEY_LOCAL_MACHINE, product::kProductKey));
    EXPECT_FALSE(KeyExists(plat::HKEY_LOCAL_MACHINE, product::kUninstallKey));
    EXPECT_TRUE(KeyExists(plat::HKEY_LOCAL_MACHINE, product::kVendorKey));
    EXPECT_EQ(ReadValue(plat::HKEY_CURRENT_USER, TransferKey("3.0"), "Count"), "1");
    EXPECT_EQ(ReadToolsEntry("3.0", 0), other);
    EXPECT_FALSE(ReadToolsEntry("3.0", 1));
    // The two folders: the library keeps Delphi's own files; the program folder keeps only the
    // running uninstaller's own file, for the user to delete with the folder.
    EXPECT_EQ(FolderNames(*library), std::vector<std::string>{"Classes.dcu"});
    EXPECT_EQ(FolderNames(*program), std::vector<std::string>{"Sweeper.exe"});
}

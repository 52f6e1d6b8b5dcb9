// Debugger's settings in the product key, as a process: defaults on a fresh machine, Setup's
// values, two-state texts, a bad placement value, a placement off the screen,
// a maximised close, a vanished log file.

#include <array>
#include <filesystem>

#include "RegStrings.h"
#include "debugger_process.h"
#include "platform/registry.h"

namespace {

std::string Reg(const char* name) {
    return ReadRegString(product::kProductKey, name, "<none>");
}
// Stores a text value in the product key; the tests call it before Start so that the viewer finds
// it when it reads its settings.
void SetReg(const char* name, const std::string& text) {
    WriteRegString(product::kProductKey, name, text);
}

// The names of the product key's values.
std::vector<std::string> ValueNames() {
    // Collects only the names, in the order the listing returns them, so a test can compare the
    // whole set of values the key holds.
    std::vector<std::string> names;
    plat::HKEY key = nullptr;
    // If the key cannot be opened, for example because nothing has written it yet, the list comes
    // back empty rather than failing.
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, product::kProductKey, 0, plat::KEY_READ,
                           &key) != plat::ERROR_SUCCESS)
        return names;
    std::vector<plat::RegValue> values;
    // The key is closed right after the listing, because the names are copied out of the vector
    // and not out of the key.
    plat::RegListValues(key, &values);
    plat::RegCloseKey(key);
    for (const auto& v : values) names.push_back(v.name);
    return names;
}

// With a fresh key the running viewer has written nothing but LogConnect as "0"; every other
// value, including the 136, 141, 650 by 477 placement and the fixture's log path, appears only
// once the close has run.
TEST_F(DebuggerProcess, FreshMachineStartsWithDesignValues) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(ValueNames(), std::vector<std::string>{"LogConnect"});
    EXPECT_EQ(Reg("LogConnect"), "0");
    ASSERT_TRUE(Close());
    EXPECT_EQ(Reg("Floating"), "1");
    EXPECT_EQ(Reg("Toolbar"), "1");
    EXPECT_EQ(Reg("LogConnect"), "0");
    EXPECT_EQ(Reg("Left"), "136");
    EXPECT_EQ(Reg("Top"), "141");
    EXPECT_EQ(Reg("Width"), "650");
    EXPECT_EQ(Reg("Height"), "477");
    EXPECT_EQ(Reg("WindowState"), "0");
    EXPECT_EQ(Reg("LogFile"), log);
}

// Values placed before the start are read and kept: prints are appended to setupLog's existing
// text, and the default log beside the program is never created.
TEST_F(DebuggerProcess, SetupsValuesAreUsed) {
    const std::string setupLog = dir / "setup-log.txt";
    testing_support::WriteAll(setupLog, "from setup\r\n");
    SetReg("Floating", "0");
    SetReg("LogConnect", "1");
    SetReg("LogFile", setupLog);
    ASSERT_TRUE(Start());
    Print("new");
    ASSERT_TRUE(Close());
    EXPECT_EQ(testing_support::ReadAll(setupLog), "from setup\r\nnew\r\n");
    EXPECT_EQ(Reg("Floating"), "0");
    EXPECT_EQ(Reg("LogConnect"), "1");
    EXPECT_EQ(Reg("LogFile"), setupLog);
    EXPECT_FALSE(std::filesystem::exists(log));
}

// Only the exact text "0" reads as off; "00", " 0", "2", "yes" and the empty text all come back as
// "1", so the close writes the value it derived and not the stored text.
TEST_F(DebuggerProcess, OnlyTheTextZeroTurnsAnOptionOff) {
    const std::pair<std::string, std::string> rows[] = {{"yes", "1"}, {"2", "1"}, {"00", "1"},
                                                        {" 0", "1"},  {"", "1"},  {"0", "0"}};
    for (const auto& [stored, saved] : rows) {
        SCOPED_TRACE("Floating and Toolbar stored as '" + stored + "'");
        SetReg("Floating", stored);
        SetReg("Toolbar", stored);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(Close());
        EXPECT_EQ(Reg("Floating"), saved);
        EXPECT_EQ(Reg("Toolbar"), saved);
    }
    // An existing key without "LogConnect" means on, and the start writes it.
    plat::HKEY key = nullptr;
    plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, product::kProductKey, 0, plat::KEY_ALL_ACCESS,
                       &key);
    plat::RegDeleteValue(key, "LogConnect");
    plat::RegCloseKey(key);
    ASSERT_TRUE(Start());
    // This is checked before the close, so it is the start that writes "1".
    EXPECT_EQ(Reg("LogConnect"), "1");
    ASSERT_TRUE(Close());
}

// Only Width is bad, yet after the close Height and WindowState also come back as 477 and 0, while
// Top and Left keep 20 and -30.
TEST_F(DebuggerProcess, BadWidthShowsConversionErrorAndKeepsTheRest) {
    SetReg("Top", "20");
    SetReg("Left", "-30");
    SetReg("Width", "abc");
    SetReg("Height", "300");
    SetReg("WindowState", "2");
    ASSERT_TRUE(Start());
    const std::string box = Dialogs();
    EXPECT_NE(box.find("'abc' is not a valid integer value."), std::string::npos) << box;
    EXPECT_NE(box.find("\"caption\":\"Quorix Tellwick\""), std::string::npos) << box;
    // The viewer goes on taking prints after the conversion box.
    Print("runs");
    ASSERT_TRUE(Close());
    EXPECT_EQ(Reg("Top"), "20");
    EXPECT_EQ(Reg("Left"), "-30");
    EXPECT_EQ(Reg("Width"), "650");
    EXPECT_EQ(Reg("Height"), "477");
    EXPECT_EQ(Reg("WindowState"), "0");
    EXPECT_EQ(Log(), "runs\r\n");
}

// The placement is not clamped to the screen: negative, zero and far-off values all come back
// unchanged.
TEST_F(DebuggerProcess, PlacementOffTheScreenIsKeptAsStored) {
    // Left, Top, Width, Height: stored before the start and expected back after the close.
    const std::array<std::array<const char*, 4>, 3> rows = {
        {{"-30", "-30", "700", "500"}, {"-1", "0", "650", "477"}, {"5000", "4000", "800", "600"}}};
    const char* const names[] = {"Left", "Top", "Width", "Height"};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("placement ") + row[0] + ", " + row[1]);
        // names and each row share the order Left, Top, Width, Height.
        for (std::size_t i = 0; i < row.size(); ++i) SetReg(names[i], row[i]);
        SetReg("WindowState", "0");
        ASSERT_TRUE(Start());
        ASSERT_TRUE(Close());
        for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(Reg(names[i]), row[i]) << names[i];
    }
}

// A maximised close stores WindowState "2" and leaves the normal placement as it was stored,
// rather than writing the maximised size.
TEST_F(DebuggerProcess, MaximisedCloseKeepsTheNormalPlacement) {
    SetReg("Left", "10");
    SetReg("Top", "20");
    SetReg("Width", "700");
    SetReg("Height", "500");
    SetReg("WindowState", "2");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Close());
    EXPECT_EQ(Reg("WindowState"), "2");
    EXPECT_EQ(Reg("Left"), "10");
    EXPECT_EQ(Reg("Top"), "20");
    EXPECT_EQ(Reg("Width"), "700");
    EXPECT_EQ(Reg("Height"), "500");

    // A number the viewer never writes counts as normal; the placement is then stored again.
    SetReg("WindowState", "7");
    // A state of "7" counts as normal, so the close writes "0" and stores the placement again,
    // which stays 700 wide.
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Close());
    EXPECT_EQ(Reg("WindowState"), "0");
    EXPECT_EQ(Reg("Width"), "700");
}

// LogFile names a file that is not there: prints go to the fixture's log, LogFile is rewritten to
// it, and deleted.txt is never created.
TEST_F(DebuggerProcess, VanishedLogFileFallsBackBesideTheProgram) {
    SetReg("LogFile", dir / "deleted.txt");
    ASSERT_TRUE(Start());
    Print("fallback");
    ASSERT_TRUE(Close());
    EXPECT_EQ(Log(), "fallback\r\n");
    EXPECT_EQ(Reg("LogFile"), log);
    EXPECT_FALSE(std::filesystem::exists(dir / "deleted.txt"));
}

}  // namespace

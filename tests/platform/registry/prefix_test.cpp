// The prefix: where it is, and what a fresh one holds.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/prefix.h"
#include "registry_helpers.h"
#include "test_support.h"

using namespace plat;
using namespace regtest;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// TELLWICK_PREFIX is read at every call; without it the XDG data folder is used.
TEST(Prefix, FollowsTheEnvironmentAtEachCall) {
    TempDir dir;
    {
        ScopedEnv prefix("TELLWICK_PREFIX", dir / "one/");
        EXPECT_EQ(PrefixDir(), dir / "one");
        ScopedEnv other("TELLWICK_PREFIX", dir / "two");
        EXPECT_EQ(PrefixDir(), dir / "two");
        EXPECT_EQ(WindowsDir(), dir / "two/drive_c/windows");
    }
    ScopedEnv noPrefix("TELLWICK_PREFIX", "");
    {
        ScopedEnv data("XDG_DATA_HOME", dir / "data");
        EXPECT_EQ(PrefixDir(), dir / "data/tellwick");
    }
    ScopedEnv noData("XDG_DATA_HOME", "");
    ScopedEnv home("HOME", dir / "home");
    EXPECT_EQ(PrefixDir(), dir / "home/.local/share/tellwick");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "home/.local/share/tellwick/drive_c/windows"));
}

// A new prefix is a fresh machine: the drive, Windows and program-files folders, the window
// station folder private to the user, and "ProgramFilesDir" naming the program-files folder.
TEST(Prefix, FirstUseMakesAFreshMachine) {
    testing_support::ScopedPrefix prefix;
    EXPECT_EQ(SystemDrive(), prefix.path() + "/drive_c");
    EXPECT_EQ(DefaultProgramFilesDir(), prefix.path() + "/drive_c/Program Files");
    for (const std::string& folder : {SystemDrive(), WindowsDir(), DefaultProgramFilesDir()})
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    struct stat st;
    ASSERT_EQ(stat(WindowStationDir().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(WindowStationDir(), prefix.path() + "/winstation");

    Got got = Get(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
    EXPECT_EQ(got.rc, ERROR_SUCCESS);
    EXPECT_EQ(got.type, REG_SZ);
    EXPECT_EQ(got.data, BytesOf(DefaultProgramFilesDir(), true));
}

// Initialising again keeps what the machine holds: a changed "ProgramFilesDir" stays.
TEST(Prefix, InitialisingAgainChangesNothing) {
    testing_support::ScopedPrefix prefix;
    ASSERT_EQ(Put(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", REG_SZ,
                  BytesOf("/elsewhere", true)),
              ERROR_SUCCESS);
    std::string error;
    EXPECT_TRUE(InitPrefix(&error)) << error;
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir").data,
              BytesOf("/elsewhere", true));
}

// A prefix that cannot be made is reported, naming the folder.
TEST(Prefix, UnmakeablePrefixIsReported) {
    TempDir dir;
    testing_support::WriteAll(dir / "file", "x");
    ScopedEnv prefix("TELLWICK_PREFIX", dir / "file/prefix");
    std::string error;
    EXPECT_FALSE(InitPrefix(&error));
    EXPECT_NE(error.find(dir / "file/prefix"), std::string::npos) << error;
}

}  // namespace

// Several real processes on one prefix at once: concurrent writers lose nothing, and racing
// first initialisations of a new prefix all succeed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "platform/prefix.h"
#include "registry_helpers.h"
#include "test_support.h"

using namespace plat;
using namespace regtest;

namespace {

// Starts count child processes that block until all exist, then run body(index) together.
// Returns each child's exit code (-1 for a signal).
std::vector<int> RunTogether(int count, const std::function<bool(int)>& body) {
    int gate[2];
    EXPECT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) > 0) {
            }
            _exit(body(i) ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // opens the gate: every child's read returns at once
    std::vector<int> codes;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

// 4 processes each store 500 distinct values in one key, each value in its own
// open-write-close as the programs do; all 2000 are there afterwards with their data.
TEST(RegistryProcesses, ConcurrentWritersLoseNothing) {
    testing_support::ScopedPrefix prefix;
    constexpr int kProcesses = 4, kValues = 500;
    std::vector<int> codes = RunTogether(kProcesses, [](int writer) {
        for (int i = 0; i < kValues; ++i) {
            std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
            if (Put(HKEY_CURRENT_USER, "Software\\Shared", name, REG_SZ, BytesOf(name, true)) !=
                ERROR_SUCCESS)
                return false;
        }
        return true;
    });
    EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    std::vector<RegValue> values;
    ASSERT_EQ(RegListValues(key, &values), ERROR_SUCCESS);
    RegCloseKey(key);
    std::set<std::string> names;
    for (const RegValue& v : values) {
        EXPECT_EQ(v.data, BytesOf(v.name, true));
        names.insert(v.name);
    }
    EXPECT_EQ(names.size(), size_t(kProcesses * kValues));
    for (int w = 0; w < kProcesses; ++w)
        for (int i = 0; i < kValues; ++i)
            EXPECT_TRUE(names.count("w" + std::to_string(w) + "-" + std::to_string(i)))
                << w << "-" << i;
}

// Processes that find one prefix missing and initialise it at the same moment all succeed,
// and the prefix is whole afterwards.
TEST(RegistryProcesses, RacingInitialisationsAllSucceed) {
    testing_support::TempDir dir;
    const std::string prefix = dir.path() + "/new/machine";
    testing_support::ScopedEnv env("TELLWICK_PREFIX", prefix);
    constexpr int kProcesses = 6;
    std::vector<int> codes = RunTogether(kProcesses, [](int) {
        std::string error;
        bool ok = InitPrefix(&error);
        if (!ok) fprintf(stderr, "InitPrefix: %s\n", error.c_str());
        return ok;
    });
    EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));
    for (const char* folder : {"/drive_c", "/drive_c/windows", "/drive_c/Program Files"})
        EXPECT_TRUE(std::filesystem::is_directory(prefix + folder)) << folder;
    Got got =
        Get(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    EXPECT_EQ(got.rc, ERROR_SUCCESS);
    EXPECT_EQ(got.type, REG_SZ);
    EXPECT_EQ(got.data, BytesOf(prefix + "/drive_c/Program Files", true));
}

}  // namespace

// Hive files that cannot be written or are not databases: reads and writes fail cleanly, the
// message names the file, and the file is never changed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "registry_helpers.h"
#include "test_support.h"

using namespace plat;
using namespace regtest;
using testing_support::ReadAll;
using testing_support::WriteAll;

namespace {

class RegistryHive : public ::testing::Test {
protected:
    std::string Hive() const { return prefix_.path() + "/system.reg.db"; }
    testing_support::ScopedPrefix prefix_;
};

// Every way of writing fails with ERROR_ACCESS_DENIED when the hive file has no write bit,
// also for root; reads go on working and the file stays as it was.
TEST_F(RegistryHive, FileWithoutWriteBitIsReadOnly) {
    ASSERT_EQ(Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\RO", "v", REG_SZ, BytesOf("kept", true)),
              ERROR_SUCCESS);
    ASSERT_EQ(chmod(Hive().c_str(), 0444), 0);
    const std::string before = ReadAll(Hive());

    Got got = Get(HKEY_LOCAL_MACHINE, "SOFTWARE\\RO", "v");
    EXPECT_EQ(got.rc, ERROR_SUCCESS);
    EXPECT_EQ(got.data, BytesOf("kept", true));

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\RO", 0, KEY_SET_VALUE, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_NE(RegLastErrorText().find(Hive()), std::string::npos) << RegLastErrorText();
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", "", 0, KEY_ALL_ACCESS, &key, nullptr),
        ERROR_ACCESS_DENIED);
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\RO", "", 0, KEY_ALL_ACCESS, &key, nullptr),
        ERROR_ACCESS_DENIED);
    Bytes data = BytesOf("new", true);
    EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, "root value", REG_SZ, data.data(), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\RO"), ERROR_ACCESS_DENIED);
    // A handle opened for reading cannot be used to write either.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\RO", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "v", REG_SZ, data.data(), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);

    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "SOFTWARE\\RO", "v").data, BytesOf("kept", true));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\New"));
    EXPECT_EQ(ReadAll(Hive()), before);
    // The other hive is not affected.
    EXPECT_EQ(Put(HKEY_CURRENT_USER, "W", "v", REG_SZ, data), ERROR_SUCCESS);
}

struct BadHive {
    const char* name;
    void (*make)(const std::string& path);
};

// A hive that is not a database gives ERROR_BADDB naming the file, for reads and writes,
// and is left exactly as it was.
TEST_F(RegistryHive, FileThatIsNotADatabaseIsNeverTouched) {
    const BadHive cases[] = {
        {"garbage bytes",
         [](const std::string& path) {
             WriteAll(path, std::string(8192, '\x5a') + "not a registry at all");
         }},
        {"text shorter than a header", [](const std::string& path) { WriteAll(path, "hello"); }},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
    };
    for (const BadHive& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScopedPrefix prefix;
        const std::string hive = prefix.path() + "/system.reg.db";
        c.make(hive);
        const bool folder = std::filesystem::is_directory(hive);
        const std::string before = folder ? "" : ReadAll(hive);

        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB);
        const std::string message = RegLastErrorText();
        EXPECT_NE(message.find(hive), std::string::npos) << message;
        EXPECT_NE(message.find("not a database"), std::string::npos) << message;
        EXPECT_EQ(Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "v", REG_SZ, BytesOf("x", true)),
                  ERROR_BADDB);
        EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE"), ERROR_BADDB);
        EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "SOFTWARE", "v").rc, ERROR_BADDB);

        if (folder) {
            EXPECT_TRUE(std::filesystem::is_empty(hive));
        } else {
            EXPECT_EQ(ReadAll(hive), before);
        }
        EXPECT_FALSE(std::filesystem::exists(hive + "-wal"));
        // The user's hive is a different file and works.
        EXPECT_EQ(Put(HKEY_CURRENT_USER, "W", "v", REG_SZ, BytesOf("x", true)), ERROR_SUCCESS);
    }
}

}  // namespace

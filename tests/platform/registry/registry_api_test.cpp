// The registry calls on a real hive in a private prefix: values, names, classes, capacity,
// access rights and key deletion.

#include <gtest/gtest.h>

#include <algorithm>

#include "registry_helpers.h"
#include "test_support.h"

using namespace plat;
using namespace regtest;

namespace {

// Each test in this fixture holds its own ScopedPrefix for its whole run; RootKeysAreSeparateFiles
// reads prefix_.path() to find the hive files.
class RegistryApi : public ::testing::Test {
protected:
    testing_support::ScopedPrefix prefix_;
};

struct ValueCase {
    const char* name;
    DWORD type;
    Bytes data;
};

// Values keep their type and every byte, zero bytes and empty data included.
TEST_F(RegistryApi, ValuesKeepTypeAndRawBytes) {
    // The cases cover REG_SZ with and without a terminator, zero bytes inside binary data, empty
    // data, the bare type number 11 and the empty value name. Their order matters, because the
    // listing below is compared with this array position by position.
    const ValueCase cases[] = {
        {"text", REG_SZ, BytesOf("hello", true)},
        {"text without zero", REG_SZ, BytesOf("abc")},
        {"expand", REG_EXPAND_SZ, BytesOf("%PATH%", true)},
        {"binary with zeros", REG_BINARY, Bytes{0, 1, 0, 255, 0}},
        {"dword", REG_DWORD, Bytes{0x78, 0x56, 0x34, 0x12}},
        {"empty", REG_NONE, Bytes{}},
        {"odd type", 11, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
        {"", REG_SZ, BytesOf("unnamed", true)},
    };
    // Every value is stored before any is read, so each Get also shows that later writes to the
    // same key left the earlier values untouched.
    for (const ValueCase& c : cases)
        ASSERT_EQ(Put(HKEY_CURRENT_USER, "Software\\Types", c.name, c.type, c.data), ERROR_SUCCESS)
            << c.name;
    for (const ValueCase& c : cases) {
        Got got = Get(HKEY_CURRENT_USER, "Software\\Types", c.name);
        EXPECT_EQ(got.rc, ERROR_SUCCESS) << c.name;
        EXPECT_EQ(got.type, c.type) << c.name;
        EXPECT_EQ(got.data, c.data) << c.name;
    }
    // Listing gives them in the order they were first stored.
    HKEY key = nullptr;
    // Because of the order check below, values[7] must be the unnamed value, stored last.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Types", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::vector<RegValue> values;
    ASSERT_EQ(RegListValues(key, &values), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(values.size(), std::size(cases));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].name, cases[i].name);
        EXPECT_EQ(values[i].data, cases[i].data);
    }
}

// Key and value names match without regard to ASCII letter case; the first spelling stays.
TEST_F(RegistryApi, NamesIgnoreLetterCase) {
    ASSERT_EQ(
        Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quux Ltd\\Tool", "LogFile", REG_SZ, BytesOf("a", true)),
        ERROR_SUCCESS);
    // The second Put uses other spellings of the same key path and value name. It overwrites the
    // value, so Get returns "b", while the listing still shows the first spelling "LogFile".
    ASSERT_EQ(
        Put(HKEY_LOCAL_MACHINE, "software\\QUUX LTD\\tool", "LOGFILE", REG_SZ, BytesOf("b", true)),
        ERROR_SUCCESS);
    Got got = Get(HKEY_LOCAL_MACHINE, "Software\\quux ltd\\TOOL", "logfile");
    ASSERT_EQ(got.rc, ERROR_SUCCESS);
    EXPECT_EQ(got.data, BytesOf("b", true));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quux Ltd\\Tool", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    std::vector<RegValue> values;
    ASSERT_EQ(RegListValues(key, &values), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "LogFile");

    std::vector<std::string> subKeys;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegListSubKeys(key, &subKeys), ERROR_SUCCESS);
    RegCloseKey(key);
    // The parent's subkey list must hold the first spelling "Quux Ltd" exactly once.
    EXPECT_EQ(std::count(subKeys.begin(), subKeys.end(), "Quux Ltd"), 1);

    // Deleting with another spelling removes the key that was written.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\quux ltd\\tool"), ERROR_SUCCESS);
    // Only the leaf Tool is removed; its parent Quux Ltd survives.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quux Ltd\\Tool"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quux Ltd"));
    // Letters outside ASCII are not folded.
    EXPECT_EQ(Put(HKEY_CURRENT_USER, "K", "\xc3\x84", REG_SZ, BytesOf("x", true)), ERROR_SUCCESS);
    // Looking the value up with the other byte sequence fails with ERROR_FILE_NOT_FOUND instead of
    // matching.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "\xc3\xa4").rc, ERROR_FILE_NOT_FOUND);
}

// Every key that a create makes along its path gets the class; existing keys keep theirs.
TEST_F(RegistryApi, CreateMakesWholePathWithClass) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // The first create gives "A" the class FIRST. Passing nullptr for the disposition is accepted.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A", "FIRST", 0, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_CURRENT_USER, "A\\B\\C", "ZORL", 0, KEY_ALL_ACCESS, &key, &disposition),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // The second create makes B and C below the existing A, so it reports REG_CREATED_NEW_KEY.
    // Both new keys get the class ZORL, while A keeps FIRST.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The lowercase path finds the existing C, so the result is REG_OPENED_EXISTING_KEY and the
    // class OTHER is not applied; the table below still expects ZORL.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a\\b\\c", "OTHER", 0, KEY_ALL_ACCESS, &key,
                             &disposition),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    const std::pair<const char*, const char*> classes[] = {
        {"A", "FIRST"}, {"A\\B", "ZORL"}, {"A\\B\\C", "ZORL"}};
    for (auto [path, expected] : classes) {
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_SUCCESS);
        std::string keyClass;
        EXPECT_EQ(RegQueryClass(key, &keyClass), ERROR_SUCCESS);
        EXPECT_EQ(keyClass, expected) << path;
        RegCloseKey(key);
    }
}

// Opening never creates; a malformed path or handle is refused.
TEST_F(RegistryApi, OpenFailsForAbsentKeysAndBadArguments) {
    // The key starts as the non-null value 1, so the check below shows that a failed open writes
    // nullptr into it.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // After the failed open, the error text names the missing path.
    EXPECT_NE(RegLastErrorText().find("SOFTWARE\\Nobody"), std::string::npos);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody"));
    // An empty path segment (two adjacent backslashes) and a leading backslash are refused with
    // ERROR_INVALID_PARAMETER, not ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "A\\\\B", 0, KEY_READ, &key),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "\\A", 0, KEY_READ, &key), ERROR_INVALID_PARAMETER);

    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "X", "", 0, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A second close of the same handle gives ERROR_INVALID_HANDLE, and other calls refuse the
    // stale handle too. Closing a root key or nullptr succeeds.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_SUCCESS);
    // After the two successful closes, the error text is empty, even though earlier calls in this
    // test failed.
    EXPECT_EQ(RegLastErrorText(), "");
}

// A query that states a capacity fails with ERROR_MORE_DATA when the data is larger, and
// reports the size needed; data that fits exactly is read.
TEST_F(RegistryApi, QueryHonoursCapacity) {
    Bytes ten(10, 'x');
    ASSERT_EQ(Put(HKEY_CURRENT_USER, "Cap", "v", REG_BINARY, ten), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Cap", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    std::uint8_t buf[16] = {};
    // A size of 9 is one short of the 10 stored bytes. The call fails with ERROR_MORE_DATA, sets
    // size to 10, and leaves buf zeroed.
    DWORD size = 9;
    EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(buf[0], 0) << "nothing is copied when the data does not fit";
    size = 10;
    EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(Bytes(buf, buf + size), ten);
    // With a null buffer the call only reports the size, 10, whatever size held before. A buffer
    // with a null size pointer is refused.
    size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key, "absent", nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

struct AccessCase {
    const char* name;
    REGSAM access;
    // Each LONG field is the return code expected from one call made through a handle opened with
    // access.
    LONG query, set, erase, create, listKeys;
};

// Each call checks the right the handle was opened with.
TEST_F(RegistryApi, AccessRightsAreHonoured) {
    ASSERT_EQ(Put(HKEY_CURRENT_USER, "Acc", "v", REG_SZ, BytesOf("1", true)), ERROR_SUCCESS);
    const LONG ok = ERROR_SUCCESS, no = ERROR_ACCESS_DENIED;
    // For example, KEY_SET_VALUE alone allows both setting and deleting a value but not creating a
    // subkey. KEY_READ allows querying and listing subkeys, and only KEY_WRITE and KEY_ALL_ACCESS
    // allow create.
    const AccessCase cases[] = {
        {"query only", KEY_QUERY_VALUE, ok, no, no, no, no},
        {"set only", KEY_SET_VALUE, no, ok, ok, no, no},
        {"read", KEY_READ, ok, no, no, no, ok},
        {"write", KEY_WRITE, no, ok, ok, ok, no},
        {"all", KEY_ALL_ACCESS, ok, ok, ok, ok, ok},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "w" is rewritten at the start of each round because a case that allows erase removes it.
        // The check after the handles are closed then expects w to be present exactly when the
        // delete was denied.
        ASSERT_EQ(Put(HKEY_CURRENT_USER, "Acc", "w", REG_SZ, BytesOf("2", true)), ERROR_SUCCESS);
        HKEY key = nullptr, sub = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Acc", 0, c.access, &key), ERROR_SUCCESS);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, nullptr, &size), c.query);
        Bytes data = BytesOf("3", true);
        EXPECT_EQ(RegSetValueEx(key, "v", REG_SZ, data.data(), 2), c.set);
        EXPECT_EQ(RegDeleteValue(key, "w"), c.erase);
        // When create is denied, sub stays nullptr, and closing nullptr below is accepted.
        EXPECT_EQ(RegCreateKeyEx(key, "Sub", "", 0, KEY_READ, &sub, nullptr), c.create);
        std::vector<std::string> names;
        EXPECT_EQ(RegListSubKeys(key, &names), c.listKeys);
        RegCloseKey(sub);
        RegCloseKey(key);
        EXPECT_EQ(Get(HKEY_CURRENT_USER, "Acc", "w").rc == ERROR_SUCCESS, c.erase != ok);
        // A Sub that was created is deleted, so the next case starts without it.
        if (c.create == ok)
            EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Acc\\Sub"), ERROR_SUCCESS);
        else
            EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Acc\\Sub"));
    }
}

// A key with subkeys is not deleted; a deleted key takes its values with it.
TEST_F(RegistryApi, DeleteKeyRefusesKeysWithSubkeys) {
    ASSERT_EQ(Put(HKEY_LOCAL_MACHINE, "P\\Child", "v", REG_SZ, BytesOf("c", true)), ERROR_SUCCESS);
    ASSERT_EQ(Put(HKEY_LOCAL_MACHINE, "P", "v", REG_SZ, BytesOf("p", true)), ERROR_SUCCESS);
    // P still has a child, so the delete fails with ERROR_KEY_HAS_CHILDREN and P's value remains.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "P"), ERROR_KEY_HAS_CHILDREN);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "P", "v").data, BytesOf("p", true));
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "P\\Child"), ERROR_SUCCESS);
    // Deleting the same key again gives ERROR_FILE_NOT_FOUND, and an empty path is refused.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "P\\Child"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "P"), ERROR_SUCCESS);
    HKEY key = nullptr;
    // P is created anew after its deletion. Listing its values returns none, which shows the old
    // value "p" went with the deleted key.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "P", "", 0, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    std::vector<RegValue> values;
    EXPECT_EQ(RegListValues(key, &values), ERROR_SUCCESS);
    EXPECT_TRUE(values.empty());
    RegCloseKey(key);
}

// A handle whose key another caller deleted reads nothing and writes nothing.
TEST_F(RegistryApi, HandleOfDeletedKeyFailsCleanly) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Gone", "", 0, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    // The handle stays open across the delete. Afterwards, setting and querying through it give
    // ERROR_FILE_NOT_FOUND, and the set does not bring the key back.
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Gone"), ERROR_SUCCESS);
    Bytes data = BytesOf("x", true);
    EXPECT_EQ(RegSetValueEx(key, "v", REG_SZ, data.data(), 2), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Gone"));
}

// The two root keys live in two files in the prefix.
TEST_F(RegistryApi, RootKeysAreSeparateFiles) {
    ASSERT_EQ(Put(HKEY_CURRENT_USER, "Only", "v", REG_SZ, BytesOf("u", true)), ERROR_SUCCESS);
    // Writing under HKCU does not make the key appear under HKLM. The two roots are stored in
    // user.reg.db and system.reg.db.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Only"));
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix_.path() + "/user.reg.db"));
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix_.path() + "/system.reg.db"));
    HKEY root = nullptr;
    std::string sub;
    // RegSplitPath accepts short and long root names in any letter case and splits off the rest of
    // the path; a bare root gives an empty subpath.
    const std::tuple<const char*, HKEY, const char*> paths[] = {
        {"HKLM\\A\\B", HKEY_LOCAL_MACHINE, "A\\B"},
        {"hkey_current_user\\X", HKEY_CURRENT_USER, "X"},
        {"HKCU", HKEY_CURRENT_USER, ""},
    };
    for (auto [text, wantRoot, wantSub] : paths) {
        EXPECT_TRUE(RegSplitPath(text, &root, &sub)) << text;
        EXPECT_EQ(root, wantRoot) << text;
        EXPECT_EQ(sub, wantSub) << text;
    }
    // HKCR is not accepted, and a root name must end at a backslash or at the end of the text, so
    // "HKLMX" is refused.
    EXPECT_FALSE(RegSplitPath("HKCR\\X", &root, &sub));
    EXPECT_FALSE(RegSplitPath("HKLMX\\A", &root, &sub));
    EXPECT_EQ(RegRootName(HKEY_LOCAL_MACHINE), "HKEY_LOCAL_MACHINE");
}

}  // namespace

// The registry string helpers on a real registry in a private prefix.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "RegStrings.h"
#include "test_support.h"

using namespace plat;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The read cases create this path under HKEY_LOCAL_MACHINE, inside each case's own prefix.
const char* kKey = "SOFTWARE\\Quux Ltd\\Tool";

// The raw value as stored: type and bytes.
struct Raw {
    // If the open fails, its code is returned with type 0 and no data; data is filled only after a
    // successful query.
    LONG rc = -1;
    DWORD type = 0;
    Bytes data;
};

Raw ReadRaw(HKEY root, const std::string& path, const std::string& name) {
    Raw raw;
    HKEY key = nullptr;
    raw.rc = RegOpenKeyEx(root, path, 0, KEY_QUERY_VALUE, &key);
    if (raw.rc != ERROR_SUCCESS) return raw;
    std::uint8_t buf[8192];
    DWORD size = sizeof buf;
    // size goes in as the buffer's capacity and comes back as the number of bytes stored, which is
    // how many are copied into data.
    raw.rc = RegQueryValueEx(key, name, &raw.type, buf, &size);
    if (raw.rc == ERROR_SUCCESS) raw.data.assign(buf, buf + size);
    RegCloseKey(key);
    return raw;
}

// Stores bytes exactly as given, with any type, under HKEY_LOCAL_MACHINE, so cases can hold data
// that WriteRegString would never produce; an ASSERT failing here ends only this helper, not the
// test.
void PutRaw(const std::string& path, const std::string& name, DWORD type, const Bytes& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, "", 0, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, name, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Appends the terminating zero byte that a REG_SZ value carries.
Bytes WithZero(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

struct ReadCase {
    const char* name;
    std::function<void()> arrange;
    const char* valueName;
    std::string expected;
};

// What a read gives back, with the default "DEF" offered every time.
TEST(RegStrings, ReadCases) {
    // Around the size limit: 253 characters plus the zero make 254 bytes and read back whole; 254
    // characters plus the zero make 255 bytes and read as empty, yet 254 bytes with no zero read
    // whole, so the limit is on stored bytes.
    const std::string s253(253, 'x'), s254(254, 'y');
    const ReadCase cases[] = {
        {"key absent: the default", [] {}, "Value", "DEF"},
        {"value absent in a present key: empty, not the default",
         [] { PutRaw(kKey, "Other", REG_SZ, WithZero("o")); }, "Value", ""},
        {"253 characters read back whole", [&] { PutRaw(kKey, "Value", REG_SZ, WithZero(s253)); },
         "Value", s253},
        {"254 characters read as empty", [&] { PutRaw(kKey, "Value", REG_SZ, WithZero(s254)); },
         "Value", ""},
        {"254 bytes without a zero read whole",
         [&] { PutRaw(kKey, "Value", REG_SZ, Bytes(s254.begin(), s254.end())); }, "Value", s254},
        {"1000 characters read as empty",
         [] { PutRaw(kKey, "Value", REG_SZ, WithZero(std::string(1000, 'z'))); }, "Value", ""},
        {"text up to the first zero byte",
         [] {
             PutRaw(kKey, "Value", REG_SZ, Bytes{'a', 'b', 0, 'c', 0});
         },
         "Value", "ab"},
        {"a dword's bytes up to its first zero",
         [] {
             // The stored type is not checked: a REG_DWORD's bytes are read as text.
             PutRaw(kKey, "Value", REG_DWORD, Bytes{'h', 'i', 0, 0});
         },
         "Value", "hi"},
        {"binary without a zero byte: all of it",
         [] {
             PutRaw(kKey, "Value", REG_BINARY, Bytes{'b', 'i', 'n'});
         },
         "Value", "bin"},
        {"empty data: empty", [] { PutRaw(kKey, "Value", REG_BINARY, Bytes{}); }, "Value", ""},
        {"value name in other letter case",
         [] { PutRaw(kKey, "value", REG_SZ, WithZero("found")); }, "VALUE", "found"},
        {"empty value name: the unnamed value",
         [] { PutRaw(kKey, "", REG_SZ, WithZero("unnamed")); }, "", "unnamed"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh prefix per case points TELLWICK_PREFIX at a new empty folder, so no case sees
        // another's keys; it must exist before arrange writes.
        testing_support::ScopedPrefix prefix;
        c.arrange();
        EXPECT_EQ(ReadRegString(kKey, c.valueName, "DEF"), c.expected);
    }
}

// A write stores REG_SZ text with its zero byte, creating every missing key with class "ZORL".
TEST(RegStrings, WritesStoreTextWithItsZeroByte) {
    // The 5000-character text is stored whole, but reading it back gives an empty string because
    // it is over the limit seen in ReadCases.
    const std::pair<const char*, std::string> texts[] = {
        {"abc", "abc"}, {"empty", ""}, {"long", std::string(5000, 'L')}};
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        testing_support::ScopedPrefix prefix;
        EXPECT_TRUE(WriteRegString("A\\B\\C", "Value", text));
        Raw raw = ReadRaw(HKEY_LOCAL_MACHINE, "A\\B\\C", "Value");
        EXPECT_EQ(raw.rc, ERROR_SUCCESS);
        EXPECT_EQ(raw.type, REG_SZ);
        EXPECT_EQ(raw.data, WithZero(text));
        EXPECT_EQ(ReadRegString("A\\B\\C", "Value", "DEF"), text.size() <= 253 ? text : "");
        // Every level of the path, not only the last, must have been created with the class.
        for (const char* path : {"A", "A\\B", "A\\B\\C"}) {
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS);
            std::string keyClass;
            RegQueryClass(key, &keyClass);
            RegCloseKey(key);
            EXPECT_EQ(keyClass, "ZORL") << path;
        }
    }
}

// The user functions work on HKEY_CURRENT_USER only, the machine functions on
// HKEY_LOCAL_MACHINE only.
TEST(RegStrings, UserAndMachineAreSeparate) {
    testing_support::ScopedPrefix prefix;
    EXPECT_TRUE(WriteUserRegString("Software\\T", "Count", "3"));
    EXPECT_TRUE(WriteRegString("Software\\T", "Count", "9"));
    EXPECT_EQ(ReadUserRegString("Software\\T", "Count", ""), "3");
    EXPECT_EQ(ReadRegString("Software\\T", "Count", ""), "9");
    // The root-level reader finds key and value names given in other letter case.
    EXPECT_EQ(ReadRootRegString(HKEY_CURRENT_USER, "SOFTWARE\\t", "count", ""), "3");
    EXPECT_EQ(ReadUserRegString("Software\\Absent", "Count", "d"), "d");
    EXPECT_TRUE(WriteRootRegString(HKEY_CURRENT_USER, "Software\\T", "Count", "4"));
    // The root-level writer also stores REG_SZ text with its zero byte.
    EXPECT_EQ(Raw(ReadRaw(HKEY_CURRENT_USER, "Software\\T", "Count")).data, WithZero("4"));
}

// A hive that cannot be used: reads give the default, writes report false, nothing is raised
// and the file is left as it was.
TEST(RegStrings, UnusableHiveReadsDefaultsAndWritesFail) {
    {
        testing_support::ScopedPrefix prefix;
        const std::string hive = prefix.path() + "/system.reg.db";
        // The machine hive file in this prefix holds plain text before any registry call is made.
        testing_support::WriteAll(hive, "this is no database, just some text in the way....");
        EXPECT_EQ(ReadRegString(kKey, "Value", "DEF"), "DEF");
        // The write must fail instead of overwriting the text, which is checked byte for byte
        // below.
        EXPECT_FALSE(WriteRegString(kKey, "Value", "x"));
        EXPECT_EQ(testing_support::ReadAll(hive),
                  "this is no database, just some text in the way....");
    }
    testing_support::ScopedPrefix prefix;
    EXPECT_TRUE(WriteRegString(kKey, "Value", "kept"));
    // After a successful write, the hive file is made read-only: writes to an existing or a new
    // key fail, while the earlier value still reads back.
    ASSERT_EQ(chmod((prefix.path() + "/system.reg.db").c_str(), 0444), 0);
    EXPECT_FALSE(WriteRegString(kKey, "Value", "new"));
    EXPECT_FALSE(WriteRegString("SOFTWARE\\Other", "Value", "new"));
    EXPECT_EQ(ReadRegString(kKey, "Value", "DEF"), "kept");
    EXPECT_EQ(ReadRegString("SOFTWARE\\Other", "Value", "DEF"), "DEF");
}

}  // namespace

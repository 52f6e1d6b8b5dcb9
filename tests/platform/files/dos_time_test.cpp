// The file time as a signed 32-bit DOS date-time in local time.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "platform/files.h"
#include "test_support.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteAll;

namespace {

// Central European time with its summer time, written out so that no zone data is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    return timegm(&t);
}

struct AgeCase {
    const char* name;
    const char* tz;
    time_t mtime;
    std::int32_t expected;
};

}  // namespace

// Date in the upper 16 bits (years since 1980, month, day), time of day in the lower 16 (hours,
// minutes, seconds / 2), from the local time; -1 outside 1980-2107; negative from 2044 on.
TEST(FileAge, PacksLocalTimeAsDosDateTime) {
    const AgeCase cases[] = {
        {"first DOS second", "UTC0", Utc(1980, 1, 1, 0, 0, 0), 0x00210000},
        {"before 1980", "UTC0", Utc(1979, 12, 31, 23, 59, 59), -1},
        {"local time decides the date", kBerlin, Utc(1979, 12, 31, 23, 0, 0), 0x00210000},
        {"odd second is cut to two-second steps", "UTC0", Utc(2000, 6, 15, 13, 45, 31), 0x28CF6DAF},
        {"summer time adds two hours", kBerlin, Utc(2000, 6, 15, 11, 45, 30), 0x28CF6DAF},
        {"winter time adds one hour", kBerlin, Utc(2000, 1, 15, 12, 45, 30), 0x282F6DAF},
        {"last year before the sign bit", "UTC0", Utc(2043, 12, 31, 23, 59, 59),
         std::int32_t(0x7F9FBF7D)},
        {"2044 is negative", "UTC0", Utc(2044, 1, 1, 0, 0, 0), std::int32_t(0x80210000u)},
        {"last DOS time", "UTC0", Utc(2107, 12, 31, 23, 59, 59), std::int32_t(0xFF9FBF7Du)},
        {"after 2107", "UTC0", Utc(2108, 1, 1, 0, 0, 0), -1},
    };
    TempDir dir;
    std::string path = dir / "f.txt";
    WriteAll(path, "x");
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv tz("TZ", c.tz);
        struct timespec times[2] = {{c.mtime, 0}, {c.mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        if (st.st_mtime != c.mtime) GTEST_SKIP() << "the file system cannot hold this time";
        EXPECT_EQ(plat::FileAge(path), c.expected);
    }
}

// A missing name and a folder have the time -1, so any existing file is newer.
TEST(FileAge, MissingFileAndFolderAreMinusOne) {
    TempDir dir;
    EXPECT_EQ(plat::FileAge(dir / "missing"), -1);
    EXPECT_EQ(plat::FileAge(dir.path()), -1);
    WriteAll(dir / "now.txt", "x");
    EXPECT_GT(plat::FileAge(dir / "now.txt"), -1);
}

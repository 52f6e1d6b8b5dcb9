// The long time format of the regional settings, from LC_TIME at each call.

#include <gtest/gtest.h>
#include <locale.h>

#include <ctime>

#include "platform/locale_time.h"
#include "test_support.h"
#include "time_format.h"

using testing_support::ScopedEnv;

namespace {

bool LocaleInstalled(const std::string& name) {
    locale_t l = newlocale(LC_TIME_MASK, name.c_str(), locale_t(0));
    if (l) freelocale(l);
    return l != locale_t(0);
}

struct LocaleCase {
    const char* name;
    const char* locale;
    int hour, minute, second;
    const char* expected;
};

class InstalledLocale : public testing::TestWithParam<LocaleCase> {};

}  // namespace

// Real locales: 24-hour with leading zeros in C and German, 12-hour with the designator in US
// English (whose format asks for two-digit hours), the dot of Finnish.
TEST_P(InstalledLocale, FormatsTheTimeOfDay) {
    const LocaleCase& c = GetParam();
    if (!LocaleInstalled(c.locale)) GTEST_SKIP() << c.locale << " is not installed";
    ScopedEnv all("LC_ALL", ""), time("LC_TIME", c.locale);
    EXPECT_EQ(plat::FormatLongTime(c.hour, c.minute, c.second), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, InstalledLocale,
    testing::Values(LocaleCase{"C_afternoon", "C", 14, 5, 9, "14:05:09"},
                    LocaleCase{"C_morning", "C", 9, 5, 9, "09:05:09"},
                    LocaleCase{"CUtf8", "C.UTF-8", 23, 59, 59, "23:59:59"},
                    LocaleCase{"German", "de_DE.UTF-8", 9, 5, 9, "09:05:09"},
                    LocaleCase{"English_afternoon", "en_US.UTF-8", 14, 5, 9, "02:05:09 PM"},
                    LocaleCase{"English_midnight", "en_US.UTF-8", 0, 0, 0, "12:00:00 AM"},
                    LocaleCase{"English_noon", "en_US.UTF-8", 12, 30, 0, "12:30:00 PM"},
                    LocaleCase{"Finnish", "fi_FI.UTF-8", 14, 5, 9, "14.05.09"}),
    [](const testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

// A setting changed while the program runs is followed at the next call; LC_ALL overrides
// LC_TIME; a locale that is not installed falls back to C.
TEST(LocaleTime, FollowsTheEnvironmentAtEachCall) {
    if (!LocaleInstalled("en_US.UTF-8") || !LocaleInstalled("de_DE.UTF-8"))
        GTEST_SKIP() << "needs en_US.UTF-8 and de_DE.UTF-8";
    ScopedEnv all("LC_ALL", ""), time("LC_TIME", "en_US.UTF-8");
    EXPECT_EQ(plat::FormatLongTime(15, 0, 0), "03:00:00 PM");
    setenv("LC_TIME", "de_DE.UTF-8", 1);
    EXPECT_EQ(plat::FormatLongTime(15, 0, 0), "15:00:00");
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(plat::FormatLongTime(15, 0, 0), "03:00:00 PM");
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(plat::FormatLongTime(15, 0, 0), "15:00:00");
}

// The present time of day in the same format, in local time.
TEST(LocaleTime, CurrentTimeOfDay) {
    ScopedEnv all("LC_ALL", "C"), tz("TZ", "UTC0");
    auto expectedAt = [](time_t t) {
        struct tm u;
        gmtime_r(&t, &u);
        return plat::FormatLongTime(u.tm_hour, u.tm_min, u.tm_sec);
    };
    time_t before = time(nullptr);
    std::string now = plat::CurrentLongTime();
    time_t after = time(nullptr);
    EXPECT_TRUE(now == expectedAt(before) || now == expectedAt(after)) << now;
}

// Format strings as locales write them: hour conversion, its padding flags and the separator
// after it decide the format; a separator made of letters or non-ASCII text becomes ":".
TEST(LocaleTime, DerivesTheFormatFromTheLocaleStrings) {
    struct Row {
        const char* timeFormat;
        const char* twelveHourFormat;
        const char* am;
        const char* pm;
        const char* at14;  // 14:05:09
        const char* at9;   // 09:05:09
    } rows[] = {
        {"%H:%M:%S", "", "", "", "14:05:09", "09:05:09"},
        {"%T", "", "", "", "14:05:09", "09:05:09"},
        {"%R", "", "", "", "14:05:09", "09:05:09"},
        {"%k:%M:%S", "", "", "", "14:05:09", "9:05:09"},
        {"%-H:%M:%S", "", "", "", "14:05:09", "9:05:09"},
        {"%_H:%M:%S", "", "", "", "14:05:09", "9:05:09"},
        {"%0k:%M:%S", "", "", "", "14:05:09", "09:05:09"},
        {"%OH:%OM:%OS", "", "", "", "14:05:09", "09:05:09"},
        {"%H.%M.%S", "", "", "", "14.05.09", "09.05.09"},
        {"kl. %H.%M %z", "", "", "", "14.05.09", "09.05.09"},
        {"%H\xe6\x97\xb6%M\xe5\x88\x86%S\xe7\xa7\x92", "", "", "", "14:05:09", "09:05:09"},
        {"%%H %H:%M:%S", "", "", "", "14:05:09", "09:05:09"},
        {"%r", "%I:%M:%S %p", "AM", "PM", "02:05:09 PM", "09:05:09 AM"},
        {"%l:%M:%S %p", "", "am", "pm", "2:05:09 pm", "9:05:09 am"},
        {"%Z %I:%M:%S %p", "", "AM", "PM", "02:05:09 PM", "09:05:09 AM"},
        {"%-I.%M.%S %p", "", "vm.", "nm.", "2.05.09 nm.", "9.05.09 vm."},
        {"%l:%M:%S", "", "", "", "2:05:09", "9:05:09"},
        {"", "", "", "", "14:05:09", "09:05:09"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.timeFormat);
        auto format = plat::posix::DeriveLongTimeFormat(
            {row.timeFormat, row.twelveHourFormat, row.am, row.pm});
        EXPECT_EQ(plat::posix::FormatLongTimeWith(format, 14, 5, 9), row.at14);
        EXPECT_EQ(plat::posix::FormatLongTimeWith(format, 9, 5, 9), row.at9);
    }
}

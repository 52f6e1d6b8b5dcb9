// The regional settings' long time format, read from the environment's LC_TIME at each call,
// so that a setting changed while the program runs is followed.

#include "platform/locale_time.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>

#include "time_format.h"

namespace plat {
namespace {

posix::LocaleTimeInfo ReadLocaleTimeInfo() {
    // "" resolves LC_ALL, LC_TIME and LANG from the environment as it stands now; a locale that
    // is not installed falls back to C.
    locale_t locale = ::newlocale(LC_TIME_MASK, "", locale_t(0));
    if (!locale) locale = ::newlocale(LC_TIME_MASK, "C", locale_t(0));
    posix::LocaleTimeInfo info;
    if (!locale) return info;
    info.timeFormat = ::nl_langinfo_l(T_FMT, locale);
    info.twelveHourFormat = ::nl_langinfo_l(T_FMT_AMPM, locale);
    info.am = ::nl_langinfo_l(AM_STR, locale);
    info.pm = ::nl_langinfo_l(PM_STR, locale);
    ::freelocale(locale);
    return info;
}

}  // namespace

std::string FormatLongTime(int hour, int minute, int second) {
    posix::LongTimeFormat format = posix::DeriveLongTimeFormat(ReadLocaleTimeInfo());
    return posix::FormatLongTimeWith(format, hour, minute, second);
}

std::string CurrentLongTime() {
    std::time_t now = std::time(nullptr);
    struct tm local {};
    ::tzset();  // follow a time zone changed while the program runs
    ::localtime_r(&now, &local);
    return FormatLongTime(local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace plat

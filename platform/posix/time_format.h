#pragma once
// How the long time format is derived from a locale's LC_TIME data. Kept apart from the locale
// lookup so that the derivation can be checked against any format string.

#include <string>

namespace plat::posix {

// What nl_langinfo gives for LC_TIME.
struct LocaleTimeInfo {
    std::string timeFormat;        // T_FMT, e.g. "%H:%M:%S", "%r", "%l:%M:%S %p"
    std::string twelveHourFormat;  // T_FMT_AMPM, what "%r" stands for
    std::string am, pm;            // AM_STR, PM_STR
};

// The long time format: hours, separator, minutes, separator, seconds, and on a 12-hour clock a
// blank and the designator.
struct LongTimeFormat {
    std::string separator = ":";
    bool twelveHour = false;
    bool leadingZero = true;
    std::string am, pm;
};

// Reads the hour conversion of the locale's time format (%H, %k, %I, %l, with flags and E/O
// modifiers) and the literal text after it. A separator that is empty or holds letters, digits
// or non-ASCII characters (as in "%H時%M分") becomes ":".
LongTimeFormat DeriveLongTimeFormat(const LocaleTimeInfo& info);

std::string FormatLongTimeWith(const LongTimeFormat& format, int hour, int minute, int second);

}  // namespace plat::posix

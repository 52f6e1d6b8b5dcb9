#pragma once
// The regional settings' long time format, read from LC_TIME (nl_langinfo) at each call.

#include <string>

namespace plat {

// Formats hour (0-23), minute and second with the long time format of the user's locale:
// hours, separator, minutes, separator, seconds; two-digit hours only when the locale asks for a
// leading zero; a 12-hour locale counts 1-12 and appends a blank and its AM/PM designator.
std::string FormatLongTime(int hour, int minute, int second);

// The same for the present local time of day.
std::string CurrentLongTime();

}  // namespace plat

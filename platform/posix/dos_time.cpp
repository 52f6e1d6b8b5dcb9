// Stand-in for the class library's FileAge: a file's last-write time in local time, packed as a
// DOS date-time (date in the upper 16 bits, time of day in the lower 16, two-second steps).

#include <sys/stat.h>

#include <ctime>

#include "platform/files.h"

namespace plat {
namespace {

constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 1980 + 127;  // seven bits of years

// -1 for a time that the format cannot hold, as the original's conversion fails then.
std::int32_t PackDosDateTime(std::time_t seconds) {
    struct tm local;
    if (!::localtime_r(&seconds, &local)) return -1;
    int year = local.tm_year + 1900;
    if (year < kFirstDosYear || year > kLastDosYear) return -1;
    std::uint32_t date = std::uint32_t(year - kFirstDosYear) << 9 |
                         std::uint32_t(local.tm_mon + 1) << 5 | std::uint32_t(local.tm_mday);
    std::uint32_t time = std::uint32_t(local.tm_hour) << 11 | std::uint32_t(local.tm_min) << 5 |
                         std::uint32_t(local.tm_sec / 2);
    // Years from 2044 on set the top bit: the value is negative, as in the original.
    return std::int32_t(date << 16 | time);
}

}  // namespace

std::int32_t FileAge(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    ::tzset();  // follow a time zone changed while the program runs
    return PackDosDateTime(st.st_mtime);
}

}  // namespace plat

// Derivation of the long time format from a locale's LC_TIME format strings.

#include "time_format.h"

#include <cctype>
#include <cstddef>
#include <string_view>

namespace plat::posix {
namespace {

// One strftime conversion: "%", flags, width, an E or O modifier, the conversion letter.
struct Conversion {
    std::size_t begin = 0, end = 0;  // [begin, end) in the format
    char flag = 0;                   // '-', '_', '0', '^' or '#', the last one given
    char letter = 0;
};

// The next conversion at or after `from`; letter 0 when there is none. "%%" is literal text.
Conversion NextConversion(std::string_view format, std::size_t from) {
    // The search resumes at i, already past a skipped "%%", so its second percent sign does not
    // start a conversion of its own: "%%H" yields no conversion and letter 0.
    for (std::size_t i = format.find('%', from); i != std::string_view::npos;
         i = format.find('%', i)) {
        Conversion c;
        c.begin = i++;
        while (i < format.size() &&
               std::string_view("-_0^#").find(format[i]) != std::string_view::npos)
            c.flag = format[i++];
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
        // A "%" whose flags, width or modifier run to the end of the format has no letter, which
        // ends the search.
        if (i >= format.size()) break;
        ++i;
        if (format[i - 1] == '%') continue;
        c.letter = format[i - 1];
        c.end = i;
        return c;
    }
    return Conversion{};
}

// Replaces the composite conversions by what they stand for.
std::string Expand(const LocaleTimeInfo& info) {
    // Without a T_FMT_AMPM value, "%r" becomes the 12-hour form "%I:%M:%S %p".
    std::string twelve = info.twelveHourFormat.empty() ? "%I:%M:%S %p" : info.twelveHourFormat;
    std::string out;
    std::string_view f = info.timeFormat;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '%' && i + 1 < f.size()) {
            char next = f[i + 1];
            const char* expansion = next == 'r'   ? twelve.c_str()
                                    : next == 'T' ? "%H:%M:%S"
                                    : next == 'R' ? "%H:%M"
                                                  : nullptr;
            if (expansion) {
                // The expansion is appended as text and not scanned again, so a "%T" inside
                // twelveHourFormat stays as it is.
                out += expansion;
                ++i;
                continue;
            }
            // Any other pair is copied whole and skipped, so "%%r" stays "%%r" and is not read as
            // "%" followed by "%r".
            out += f.substr(i, 2);
            ++i;
            continue;
        }
        // A lone "%" at the very end also lands here and is copied unchanged.
        out += f[i];
    }
    return out;
}

bool UsableSeparator(std::string_view s) {
    if (s.empty()) return false;
    for (char ch : s) {
        auto u = static_cast<unsigned char>(ch);
        if (u >= 0x80 || std::isalnum(u)) return false;
    }
    return true;
}

}  // namespace

// Only the first hour conversion counts; a format with none keeps the defaults of a 24-hour clock,
// a leading zero and ":". For "%l:%M:%S %p" the letter l sets twelveHour, gives no zero padding,
// and the text up to "%M" makes ":" the separator.
LongTimeFormat DeriveLongTimeFormat(const LocaleTimeInfo& info) {
    LongTimeFormat result;
    result.am = info.am;
    result.pm = info.pm;
    std::string format = Expand(info);
    for (Conversion c = NextConversion(format, 0); c.letter; c = NextConversion(format, c.end)) {
        if (std::string_view("HkIl").find(c.letter) == std::string_view::npos) continue;
        result.twelveHour = c.letter == 'I' || c.letter == 'l';
        bool padsWithZero = c.letter == 'H' || c.letter == 'I';
        result.leadingZero = c.flag == '0' || (padsWithZero && c.flag != '-' && c.flag != '_');
        Conversion after = NextConversion(format, c.end);
        std::string_view between = std::string_view(format).substr(
            c.end, (after.letter ? after.begin : format.size()) - c.end);
        if (UsableSeparator(between)) result.separator = std::string(between);
        break;
    }
    return result;
}

std::string FormatLongTimeWith(const LongTimeFormat& format, int hour, int minute, int second) {
    // two always writes two digits, which fits values 0 to 99: 7 gives "07".
    auto two = [](int v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
    // On a 12-hour clock hour 0 shows as 12 and hour 13 as 1.
    int shown = format.twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    // Without leadingZero, 9 stays "9", while 10 or more takes two digits either way.
    std::string text = (format.leadingZero || shown >= 10) ? two(shown) : std::to_string(shown);
    text += format.separator + two(minute) + format.separator + two(second);
    if (format.twelveHour) {
        const std::string& designator = hour < 12 ? format.am : format.pm;
        // The designator is chosen from the 24-hour input, and an empty one adds no blank.
        if (!designator.empty()) text += " " + designator;
    }
    return text;
}

}  // namespace plat::posix

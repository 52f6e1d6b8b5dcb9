/*
 * Parses stored option texts into 32-bit integers and finds the program's folder from the
 * platform's program path.
 */
#include "SettingsText.h"

#include <cstdint>

#include "platform/files.h"

int StrToInt(const std::string& text) {
    const std::runtime_error bad("'" + text + "' is not a valid integer value");
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') base = 16, ++i;
    // A text with no digits after the blanks, sign and "$" is rejected, so "", "-" and "$" all
    // throw.
    if (i == text.size()) throw bad;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            throw bad;
        value = value * base + digit;
        // One past INT32_MAX is allowed while digits pile up so that "-2147483648" parses, and the
        // check keeps the 64-bit value from overflowing. For " -$1F" the loop gives 31 and the
        // result is -31.
        if (value > std::int64_t(INT32_MAX) + 1) throw bad;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) throw bad;
    return int(value);
}

std::string ProgramFolder() {
    const std::string program = plat::ProgramPath();
    return program.substr(0, program.rfind('/') + 1);
}

/*
 * Turns registry values into text and command-line text into registry data for the registry tool.
 * TypeName and DataText give the tab-separated lines of a query, Regedit4Line the lines of a
 * REGEDIT4 export, and ParseData the type and bytes that an add stores. DWORD data is read and
 * written as four bytes, lowest byte first, and is shown as a number only when exactly four bytes
 * are present; every other case falls back to hex bytes.
 */
#include "RegFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

using plat::DWORD;

namespace regtool {
namespace {

// Column limit HexList uses when deciding whether the next byte still fits on the line.
constexpr std::size_t kRegedit4LineWidth = 76;

std::string HexByte(std::uint8_t byte) {
    // Two hex digits plus the terminating zero.
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", byte);
    return buf;
}

// Little-endian: bytes 04 03 02 01 give 0x01020304; both callers check for exactly four bytes
// first.
std::uint32_t DwordOf(const std::vector<std::uint8_t>& data) {
    return std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
           std::uint32_t(data[3]) << 24;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Backslash and quote get a backslash before them: a\b"c becomes "a\\b\"c".
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A REG_SZ that REGEDIT4 can write as "text": one zero byte at the end and no other, and no
// line breaks.
bool PlainString(const std::vector<std::uint8_t>& data) {
    // An empty value has no terminating zero and so is not plain.
    if (data.empty() || data.back() != 0) return false;
    return std::none_of(data.begin(), data.end() - 1,
                        [](std::uint8_t b) { return b == 0 || b == '\n' || b == '\r'; });
}

// "hex:01,02,..." wrapped as regedit wraps long lines: ",\" and two spaces on the next line.
std::string HexList(const std::string& head, const std::vector<std::uint8_t>& data) {
    std::string out = head;
    std::size_t column = head.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0) {
            out += ',';
            ++column;
            // After the comma the line needs room for two hex digits and one more character;
            // otherwise ",\" ends it and the next line starts with two spaces at column 2. A
            // continuation line thus holds 24 bytes: after 24 bytes and the comma the column is
            // 74, and 74 + 3 exceeds 76.
            if (column + 3 > kRegedit4LineWidth) {
                out += "\\\n  ";
                column = 2;
            }
        }
        out += HexByte(data[i]);
        column += 2;
    }
    return out;
}

bool ParseDword(const std::string& text, std::vector<std::uint8_t>* bytes) {
    // Ten characters is the longest accepted form, "4294967295" or "0xffffffff"; a leading sign or
    // blank fails the digit test, and a lone "0x" is read as decimal and fails on the x.
    if (text.empty() || text.size() > 10 || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    int base = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 16 : 10;
    std::size_t start = base == 16 ? 2 : 0;
    std::uint64_t value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        int c = std::tolower(static_cast<unsigned char>(text[i]));
        int digit = std::isdigit(c)                        ? c - '0'
                    : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                           : -1;
        if (digit < 0) return false;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
        // Checking after every digit catches values above 32 bits while the 64-bit sum cannot yet
        // overflow.
        if (value > 0xFFFFFFFFull) return false;
    }
    // Stored lowest byte first: 0x01020304 becomes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) bytes->push_back(std::uint8_t(value >> shift));
    return true;
}

// Hex pairs, optionally separated by commas or spaces: "01ff", "01,ff", "01 ff".
bool ParseHex(const std::string& text, std::vector<std::uint8_t>* bytes) {
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ',' || c == ' ') {
            if (digits.size() % 2) return false;  // a separator inside a pair
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        digits += c;
    }
    // An odd number of digits leaves half a byte; empty text gives zero bytes and succeeds.
    if (digits.size() % 2) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes->push_back(std::uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return true;
}

}  // namespace

std::string TypeName(DWORD type) {
    switch (type) {
        case plat::REG_NONE:
            return "REG_NONE";
        case plat::REG_SZ:
            return "REG_SZ";
        case plat::REG_EXPAND_SZ:
            return "REG_EXPAND_SZ";
        case plat::REG_BINARY:
            return "REG_BINARY";
        case plat::REG_DWORD:
            return "REG_DWORD";
        default:
            // Any other type shows as REG_TYPE_ followed by its decimal number.
            return "REG_TYPE_" + std::to_string(type);
    }
}

std::string DataText(DWORD type, const std::vector<std::uint8_t>& data) {
    if (type == plat::REG_SZ || type == plat::REG_EXPAND_SZ) {
        // Text ends at the first zero byte, or at the end of the data when there is none.
        auto zero = std::find(data.begin(), data.end(), std::uint8_t(0));
        return std::string(data.begin(), zero);
    }
    // A REG_DWORD of another size falls through to hex, like every other type.
    if (type == plat::REG_DWORD && data.size() == 4) return std::to_string(DwordOf(data));
    std::string out;
    for (std::uint8_t b : data) out += HexByte(b);
    return out;
}

std::string Regedit4Line(const plat::RegValue& value) {
    // An empty name is the key's default value, written as @.
    std::string head = value.name.empty() ? "@=" : Quoted(value.name) + "=";
    const auto& data = value.data;
    // A REG_SZ with inner zeros or line breaks cannot be quoted and falls through to the hex(...)
    // form below.
    if (value.type == plat::REG_SZ && PlainString(data))
        return head + Quoted(std::string(data.begin(), data.end() - 1));
    if (value.type == plat::REG_DWORD && data.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", DwordOf(data));
        return head + buf;
    }
    if (value.type == plat::REG_BINARY) return HexList(head + "hex:", data);
    char type[24];
    // Other types carry their number in hex, e.g. hex(2): for type 2.
    std::snprintf(type, sizeof type, "hex(%x):", unsigned(value.type));
    return HexList(head + type, data);
}

bool ParseData(const std::string& type, const std::string& text, DWORD* regType,
               std::vector<std::uint8_t>* bytes, std::string* error) {
    // bytes is cleared even when parsing fails; error is set only on failure.
    bytes->clear();
    if (type == "sz") {
        *regType = plat::REG_SZ;
        bytes->assign(text.begin(), text.end());
        bytes->push_back(0);  // stored with its zero byte, as programs write text
        return true;
    }
    if (type == "dword") {
        *regType = plat::REG_DWORD;
        if (ParseDword(text, bytes)) return true;
        *error = "\"" + text + "\" is not a dword: give 0 to 4294967295, or 0x0 to 0xffffffff";
        return false;
    }
    if (type == "binary") {
        *regType = plat::REG_BINARY;
        if (ParseHex(text, bytes)) return true;
        *error = "\"" + text + "\" is not binary data: give hex pairs such as 01ff or 01,ff";
        return false;
    }
    *error = "unknown type \"" + type + "\": use sz, dword or binary";
    return false;
}

}  // namespace regtool

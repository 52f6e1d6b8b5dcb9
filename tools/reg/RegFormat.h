#pragma once
// Text forms of registry values for tellwick-reg: the data alone, the listing line, REGEDIT4,
// and the data given on the command line.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace regtool {

// "REG_SZ", "REG_DWORD", ...; an unnamed type as "REG_TYPE_<n>".
std::string TypeName(plat::DWORD type);

// The data alone: text as stored up to its first zero byte, a 4-byte dword in decimal,
// anything else as hex pairs without separators.
std::string DataText(plat::DWORD type, const std::vector<std::uint8_t>& data);

// One REGEDIT4 line for a value: "name"=data, @=data for the unnamed value.
std::string Regedit4Line(const plat::RegValue& value);

// Turns command-line data into the bytes stored for type "sz", "dword" or "binary". Returns
// false with a message in *error when the data does not fit the type.
bool ParseData(const std::string& type, const std::string& text, plat::DWORD* regType,
               std::vector<std::uint8_t>* bytes, std::string* error);

}  // namespace regtool

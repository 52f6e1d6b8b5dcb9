#pragma once
// How the viewer reads its stored texts.

#include <stdexcept>
#include <string>

// A two-state option is off only when its text is exactly "0".
inline bool OptionOn(const std::string& text) {
    return text != "0";
}

// The class library's StrToInt: optional leading blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits, within 32 bits. Anything else raises
// "'%s' is not a valid integer value".
int StrToInt(const std::string& text);

// The folder of the running program, with its final "/".
std::string ProgramFolder();

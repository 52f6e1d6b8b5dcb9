#pragma once
// The licence agreement built into Setup, shown when "License.rtf" cannot be loaded: the rich
// text of dist/License.rtf, compiled in.

namespace setup {
extern const char* const kBuiltinLicenseRtf;
}

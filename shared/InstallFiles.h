#pragma once
// The product's files as Setup copies them: one table, in copy order, that Setup copies by and
// that Sweeper uses to know which files in the program folder are the installation's own.

#include <array>
#include <string_view>

namespace product {

// Which of the two target folders an entry goes to.
enum class TargetFolder { Library, Program };

struct CopyEntry {
    std::string_view source;       // name in Setup's own folder (Delphi 3.0 and later)
    std::string_view sourceFor20;  // name in Setup's own folder when the Delphi version is "2.0"
    std::string_view destination;  // name in the target folder
    TargetFolder folder;
};

// Steps 1 to 13 of the installation run, in order.
inline constexpr std::array<CopyEntry, 13> kCopyTable{{
    {"tk30.dc_", "tk20.dc_", "Tellwick.dcu", TargetFolder::Library},
    {"mw30.dc_", "mw20.dc_", "Mutewell.dcu", TargetFolder::Library},
    {"Debugger.ex_", "Debugger.ex_", "Debugger.exe", TargetFolder::Program},
    {"Sweeper.ex_", "Sweeper.ex_", "Sweeper.exe", TargetFolder::Program},
    {"DebugLog.tx_", "DebugLog.tx_", "DebugLog.txt", TargetFolder::Program},
    {"Unit2.pa_", "Unit2.pa_", "Unit2.pas", TargetFolder::Program},
    {"Unit2.df_", "Unit2.df_", "Unit2.dfm", TargetFolder::Program},
    {"Demo.dp_", "Demo.dp_", "Demo.dpr", TargetFolder::Program},
    {"Demo.re_", "Demo.re_", "Demo.res", TargetFolder::Program},
    {"License.rtf", "License.rtf", "License.rtf", TargetFolder::Program},
    {"Readme.txt", "Readme.txt", "Readme.txt", TargetFolder::Program},
    {"VENDINFO.DIZ", "VENDINFO.DIZ", "VENDINFO.DIZ", TargetFolder::Program},
    {"FILE_ID.DIZ", "FILE_ID.DIZ", "FILE_ID.DIZ", TargetFolder::Program},
}};

// The source name of an entry for the detected Delphi version: the "20" files only for exactly
// "2.0", the "30" files for every other version.
constexpr std::string_view SourceName(const CopyEntry& entry, std::string_view delphiVersion) {
    return delphiVersion == "2.0" ? entry.sourceFor20 : entry.source;
}

// True when name is the destination name of an entry installed into the program folder
// (exact comparison, as Setup spells the names).
constexpr bool IsProgramFolderFile(std::string_view name) {
    for (const CopyEntry& entry : kCopyTable)
        if (entry.folder == TargetFolder::Program && entry.destination == name) return true;
    return false;
}

}  // namespace product

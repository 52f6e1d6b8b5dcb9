#pragma once
// The files behind the pane: reading a text file for LoadMessages, and CanWriteFile.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The largest file LoadMessages accepts: 4 MiB. The pane shows up to about 30000 characters in
// normal use; this leaves room for any log the viewer wrote itself and for imported files many
// times that size, while a load stays well under a second. A larger file is refused with an
// error that says so, and the pane keeps its text.
inline constexpr std::uint64_t kMaxLoadBytes = 4u * 1024u * 1024u;

// Every CR LF pair, lone CR and lone LF becomes one CR LF.
std::string NormaliseLineBreaks(std::string_view text);

// The text of file path with its line breaks normalised, or nullopt when no file of that name
// exists (a folder does not count). Throws plat::FileError "Cannot open file %s" when it cannot
// be read, and a plat::FileError saying so when it is larger than kMaxLoadBytes.
std::optional<std::string> ReadPaneFile(const std::string& path);

// True when path can be written: an existing file is opened for writing with exclusive access
// and closed again unchanged; otherwise the file is created empty and deleted again.
bool CanWriteFile(const std::string& path);

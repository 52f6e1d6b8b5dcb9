#pragma once
// Cutting a message text into the lines that the shared buffer can carry.

#include <cstddef>
#include <string_view>
#include <vector>

namespace tellwick_impl {

// Where to cut text so that the first piece holds at most maxBytes bytes (maxBytes >= 4): the
// largest cut that does not fall inside a UTF-8 character nor between CR and LF. Text that is
// not valid UTF-8 there is cut at maxBytes. Returns text.size() when it fits whole.
std::size_t CutPoint(std::string_view text, std::size_t maxBytes);

// The lines a message text is delivered as: one per zero-byte-separated part, each part cut at
// CutPoint into pieces of at most maxBytes. An empty text gives one empty line.
std::vector<std::string_view> SplitMessage(std::string_view text, std::size_t maxBytes);

}  // namespace tellwick_impl

#pragma once
// How the pane's 8-bit text (UTF-8 bytes) is shown in a QTextDocument, and back.
//
// The bytes are the truth; the widget shows them like this:
//   - a CR LF pair is one line break (one document position);
//   - a lone CR, a lone LF and the other control bytes below 32 (tab excepted) and DEL are shown
//     as their control pictures (U+2400 + byte, U+2421), one position each, so that they stay
//     visible and come back as the same byte when the user edits around them;
//   - a well-formed UTF-8 sequence is its character (one position, two above U+FFFF);
//   - any other byte is U+FFFD, one position.
// A "character" of the pane (what a trim never splits) is one such UTF-8 sequence, or one byte.

#include <cstddef>
#include <string>
#include <string_view>

#include <QString>

namespace pane {

// Bytes of the character that starts at i: a well-formed UTF-8 sequence, else 1.
std::size_t CharLength(std::string_view s, std::size_t i);

// The first character boundary at or after i (i itself when no character spans it).
std::size_t CharBoundaryAtOrAfter(std::string_view s, std::size_t i);
// The last character boundary at or before i.
std::size_t CharBoundaryAtOrBefore(std::string_view s, std::size_t i);

// The text as the document shows it, with '\n' as its line break.
QString ToDisplay(std::string_view bytes);

// Text taken from the document (line breaks as '\n' or U+2029) back to the pane's bytes.
std::string FromDisplay(const QString& shown);

// Number of document positions that ToDisplay(bytes) takes.
std::size_t DisplayUnits(std::string_view bytes);

// Byte offset of document position unit in ToDisplay(bytes); the end of the text for a position
// past it. A position inside a character (a surrogate pair) maps to the character's end.
std::size_t ByteOffsetOfUnit(std::string_view bytes, std::size_t unit);

}  // namespace pane

#pragma once
// A small reader of rich text (RTF) into a QTextDocument, standing in for the rich-text
// control's RTF loading (EM_STREAMIN with SF_RTF).
//
// Understood: groups, the font table and \fN, \b \i \ul \fs \plain, \par \line \tab, \pard with
// \ql \qc \qr \qj, the escapes \\ \{ \} \~ \_ \'hh (Windows-1252), \uN with the \ucN fallback
// skip, and a few named characters (\bullet, quotes, dashes). Destinations that carry no
// visible text (\*, \pict, \info, \stylesheet, \colortbl, headers, fields' instructions, ...)
// are skipped. Everything else is ignored.

#include <string>
#include <string_view>

class QTextDocument;

namespace plat {

// Groups may nest this deep; deeper input is refused rather than followed.
constexpr int kRtfMaxDepth = 200;

// Replaces doc's content with the text of rtf. Returns false and leaves doc unchanged when rtf is
// not well-formed (no "{\rtf" header, unbalanced braces, nesting past kRtfMaxDepth, an
// overlong control word or number, a bad \'hh escape); *error then says what and where.
bool ReadRtf(std::string_view rtf, QTextDocument* doc, std::string* error = nullptr);

}  // namespace plat

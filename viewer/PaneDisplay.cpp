/*
 * Converts the pane's UTF-8 bytes to the QString a QTextDocument shows, converts them back, and
 * maps document positions to byte offsets. Decode and Step walk the bytes one piece at a time: a
 * CR LF pair, a well-formed sequence or a single byte. Every function that counts positions uses
 * that same walk, so DisplayUnits and ByteOffsetOfUnit agree with what ToDisplay produces.
 * FromDisplay undoes ToDisplay for text the user typed or pasted, and the boundary functions let a
 * trim cut the bytes without splitting a character.
 */
#include "PaneDisplay.h"

#include <cstdint>

namespace pane {

namespace {

// Shown for each byte that starts no well-formed sequence.
constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kControlPictures = 0x2400;  // U+2400 + byte for the bytes below 32
constexpr char16_t kDeletePicture = 0x2421;

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes the character at i; *length gets its byte count. Returns the code point, or -1 for a
// byte that starts no well-formed sequence.
std::int32_t Decode(std::string_view s, std::size_t i, std::size_t* length) {
    const auto c = static_cast<unsigned char>(s[i]);
    *length = 1;
    if (c < 0x80) return c;
    std::size_t n;
    std::uint32_t cp, min;
    // The lead byte's top bits give the length: 110xxxxx means two bytes, 1110xxxx three and
    // 11110xxx four. A continuation byte, or a byte from F8 up, starts nothing.
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    // A sequence cut off by the end of the text counts as one bad byte.
    if (i + n > s.size()) return -1;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(b)) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, code points past U+10FFFF and surrogates. For example, C0 80 decodes
    // to 0, which is below the two-byte minimum 0x80, so C0 becomes one bad byte of length 1 and
    // the 80 is examined on its own next.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    *length = n;
    return static_cast<std::int32_t>(cp);
}

bool IsCrLf(std::string_view s, std::size_t i) {
    return s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n';
}

// One step of the display walk: bytes and document positions of the piece at i.
void Step(std::string_view s, std::size_t i, std::size_t* bytes, std::size_t* units) {
    // A CR LF pair is two bytes but one position; a character above U+FFFF takes two positions, as
    // a surrogate pair.
    if (IsCrLf(s, i)) {
        *bytes = 2, *units = 1;
        return;
    }
    const std::int32_t cp = Decode(s, i, bytes);
    *units = cp >= 0x10000 ? 2 : 1;
}

// Encodes a code point up to U+10FFFF into one to four bytes.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::size_t CharLength(std::string_view s, std::size_t i) {
    std::size_t n;
    Decode(s, i, &n);
    return n;
}

std::size_t CharBoundaryAtOrAfter(std::string_view s, std::size_t i) {
    if (i == 0 || i >= s.size() || !IsContinuation(static_cast<unsigned char>(s[i]))) return i;
    // UTF-8 synchronises locally: only the nearest non-continuation byte, at most three bytes
    // back, can start a character that spans i.
    std::size_t lead = i;
    while (lead > 0 && i - lead < 3 && IsContinuation(static_cast<unsigned char>(s[lead]))) --lead;
    // With no lead byte within three bytes back, the continuation at i is a stray byte and a
    // character of its own.
    if (IsContinuation(static_cast<unsigned char>(s[lead]))) return i;
    // For example, with the bytes 'a' C3 A9 'b' and i 2, the lead is at 1 and its sequence is 2
    // bytes long, so the boundary is 3.
    const std::size_t end = lead + CharLength(s, lead);
    // A lead whose sequence is malformed is one byte long and ends before i, so i itself starts a
    // character.
    return end > i ? end : i;
}

std::size_t CharBoundaryAtOrBefore(std::string_view s, std::size_t i) {
    if (i >= s.size()) return s.size();
    const std::size_t after = CharBoundaryAtOrAfter(s, i);
    if (after == i) return i;
    std::size_t lead = i;
    while (IsContinuation(static_cast<unsigned char>(s[lead]))) --lead;
    return lead;
}

QString ToDisplay(std::string_view s) {
    QString out;
    // No piece takes more positions than bytes (a CR LF pair gives 1, four bytes give 2), so the
    // byte count is enough room.
    out.reserve(static_cast<qsizetype>(s.size()));
    for (std::size_t i = 0; i < s.size();) {
        if (IsCrLf(s, i)) {
            out += QChar(u'\n');
            i += 2;
            continue;
        }
        std::size_t n;
        const std::int32_t cp = Decode(s, i, &n);
        i += n;
        // One U+FFFD per bad byte, since Decode gives such a byte length 1.
        if (cp < 0) {
            out += QChar(kReplacement);
        } else if (cp == '\t' || (cp >= 0x20 && cp != 0x7F)) {
            // One code unit, or a surrogate pair, appended in place (no string per character).
            if (cp < 0x10000) {
                out += QChar(char16_t(cp));
            } else {
                out += QChar(QChar::highSurrogate(char32_t(cp)));
                out += QChar(QChar::lowSurrogate(char32_t(cp)));
            }
        } else if (cp == 0x7F) {
            out += QChar(kDeletePicture);
        } else {
            // Bytes below 32 other than tab and a CR LF pair are shown as pictures; for example, a
            // lone LF, 0x0A, shows as U+240A.
            out += QChar(char16_t(kControlPictures + cp));
        }
    }
    return out;
}

std::string FromDisplay(const QString& shown) {
    std::string out;
    out.reserve(static_cast<std::size_t>(shown.size()));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown[i].unicode();
        // QTextCursor::selectedText gives line breaks as U+2029, so both forms become CR LF.
        if (c == u'\n' || c == QChar::ParagraphSeparator) {
            out += "\r\n";
        } else if (c >= kControlPictures && c < kControlPictures + 0x20) {
            out += char(c - kControlPictures);
        } else if (c == kDeletePicture) {
            out += char(0x7F);
        } else if (QChar::isHighSurrogate(c) && i + 1 < shown.size() &&
                   QChar::isLowSurrogate(shown[i + 1].unicode())) {
            AppendUtf8(out, QChar::surrogateToUcs4(c, shown[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::size_t DisplayUnits(std::string_view s) {
    // Uses Step, so it counts exactly the positions ToDisplay emits.
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t bytes, u;
        Step(s, i, &bytes, &u);
        i += bytes, units += u;
    }
    return units;
}

std::size_t ByteOffsetOfUnit(std::string_view s, std::size_t unit) {
    std::size_t i = 0, units = 0;
    // Take the byte 'a', then a four-byte character, then 'b', and unit 2. After 'a', units is 1;
    // the next step makes units 3 and i 5, so the offset is 5, the end of that character.
    while (i < s.size() && units < unit) {
        std::size_t bytes, u;
        Step(s, i, &bytes, &u);
        i += bytes, units += u;
    }
    return i;
}

}  // namespace pane

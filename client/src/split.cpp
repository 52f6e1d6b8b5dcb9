// Cutting long message texts at character boundaries.

#include "split.h"

namespace tellwick_impl {
namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Splits one zero-free part into pieces of at most maxBytes and appends them.
void SplitPart(std::string_view part, std::size_t maxBytes, std::vector<std::string_view>* out) {
    do {
        std::size_t cut = CutPoint(part, maxBytes);
        out->push_back(part.substr(0, cut));
        part.remove_prefix(cut);
    } while (!part.empty());
}

}  // namespace

std::size_t CutPoint(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    std::size_t cut = maxBytes;
    // A UTF-8 character is at most 4 bytes: step back over up to 3 continuation bytes to its
    // first byte. More than that is not UTF-8, and the plain cut is as good as any.
    std::size_t back = 0;
    while (back < 3 && IsContinuationByte(text[cut - back])) ++back;
    if (!IsContinuationByte(text[cut - back])) cut -= back;
    if (cut == 0) cut = maxBytes;
    // A CR LF pair makes a line break in the pane; split, it would leave a stray CR and LF.
    if (cut > 1 && text[cut - 1] == '\r' && text[cut] == '\n') --cut;
    return cut;
}

std::vector<std::string_view> SplitMessage(std::string_view text, std::size_t maxBytes) {
    std::vector<std::string_view> lines;
    while (true) {
        std::size_t zero = text.find('\0');
        SplitPart(text.substr(0, zero), maxBytes, &lines);
        if (zero == std::string_view::npos) break;
        text.remove_prefix(zero + 1);
    }
    return lines;
}

}  // namespace tellwick_impl

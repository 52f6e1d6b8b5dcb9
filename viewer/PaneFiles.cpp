/*
 * Reads a file for the pane with its line breaks made CR LF, and checks whether a path can be
 * written, both through the platform file calls.
 */
#include "PaneFiles.h"

#include "platform/files.h"

std::string NormaliseLineBreaks(std::string_view text) {
    std::string out;
    // Leaves room for one extra byte per 16, for lone breaks that grow to two bytes.
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // A CR followed by LF is consumed as one break, so the pair stays one CR LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> ReadPaneFile(const std::string& path) {
    if (!plat::FileExists(path)) return std::nullopt;
    try {
        return NormaliseLineBreaks(plat::ReadFileExclusive(path, kMaxLoadBytes));
    } catch (const plat::FileTooLarge&) {
        throw plat::FileError("Cannot load file " + path + ": it is larger than " +
                              std::to_string(kMaxLoadBytes / (1024 * 1024)) +
                              " MB, the most the pane can hold; split it or load a shorter file");
    }
}

bool CanWriteFile(const std::string& path) {
    if (plat::FileExists(path)) return plat::CanOpenForWriteExclusive(path);
    const bool created = plat::CreateEmptyExclusive(path);
    // Only a file made here is deleted: one that another program made meanwhile stays.
    if (created) plat::DeleteFile(path);
    return created;
}

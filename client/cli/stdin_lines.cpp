// Line splitting of standard input.

#include "stdin_lines.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "split.h"

namespace tellwick_cli {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kLongLine = 64 * 1024;

// Drops one CR before the LF, so CRLF input gives the same lines as LF input.
std::string_view WithoutLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Hands on all but the last piece of an overlong pending line and keeps that last piece.
tellwick_status FlushLongLine(std::string* pending,
                              const std::function<tellwick_status(std::string_view)>& print) {
    // Cuts by the library's own rule, so the pieces match what one long print would deliver. The
    // last piece stays pending because the line may still continue.
    std::vector<std::string_view> pieces = tellwick_impl::SplitMessage(*pending, TELLWICK_MAX_TEXT);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (tellwick_status s = print(pieces[i]); s != TELLWICK_OK) return s;
    }
    *pending = std::string(pieces.back());
    return TELLWICK_OK;
}

}  // namespace

tellwick_status ForEachLine(int fd, const std::function<tellwick_status(std::string_view)>& print) {
    std::string pending;
    std::vector<char> buf(kReadSize);
    while (true) {
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        // A read error ends the input just as end of file does, and what is pending is still
        // printed.
        if (n <= 0) break;
        std::string_view chunk(buf.data(), static_cast<std::size_t>(n));
        for (std::size_t lf; (lf = chunk.find('\n')) != std::string_view::npos;) {
            // A line split across two reads is joined here before it is printed.
            pending.append(chunk.substr(0, lf));
            if (tellwick_status s = print(WithoutLineEnd(pending)); s != TELLWICK_OK) return s;
            pending.clear();
            chunk.remove_prefix(lf + 1);
        }
        pending.append(chunk);
        // Checked once per read, so pending holds at most about 64 KiB plus one 64 KiB read before
        // it is cut.
        if (pending.size() > kLongLine) {
            if (tellwick_status s = FlushLongLine(&pending, print); s != TELLWICK_OK) return s;
        }
    }
    if (!pending.empty()) return print(WithoutLineEnd(pending));
    return TELLWICK_OK;
}

}  // namespace tellwick_cli

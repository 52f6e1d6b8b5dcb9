// The automation channel of boxes and dialogs: answers from TELLWICK_DIALOG_ANSWERS, one JSON
// line per box in TELLWICK_DIALOG_LOG. Both files are shared by the processes of one test, so
// every access takes an flock.

#include "platform/automation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "eintr.h"

namespace plat {
namespace {

constexpr const char* kAnswersVar = "TELLWICK_DIALOG_ANSWERS";
constexpr const char* kLogVar = "TELLWICK_DIALOG_LOG";
// An answer line longer than this is cut; the rest of the line is still consumed.
constexpr std::size_t kMaxAnswerLine = 64 * 1024;

std::string EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

using posix::RetryEintr;
using posix::UniqueFd;

int OpenRetry(const std::string& path, int flags, mode_t mode) {
    return RetryEintr([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
}

bool LockExclusive(int fd) {
    return RetryEintr([&] { return ::flock(fd, LOCK_EX); }) == 0;
}

ssize_t PreadRetry(int fd, char* buf, std::size_t n, off_t at) {
    return RetryEintr([&] { return ::pread(fd, buf, n, at); });
}

bool WriteAllAt(int fd, const std::string& data, off_t at) {
    std::size_t done = 0;
    while (done < data.size()) {
        const char* from = data.data() + done;
        const std::size_t left = data.size() - done;
        ssize_t n = RetryEintr([&] {
            return at < 0 ? ::write(fd, from, left) : ::pwrite(fd, from, left, at + off_t(done));
        });
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// FNV-1a over bytes [0, length) of fd: tells whether the answers already consumed are still
// the start of the file, or the file was rewritten since.
std::uint64_t HashPrefix(int fd, std::uint64_t length) {
    std::uint64_t h = 1469598103934665603ull;
    char buf[8192];
    std::uint64_t at = 0;
    while (at < length) {
        std::size_t want = std::size_t(std::min<std::uint64_t>(sizeof buf, length - at));
        ssize_t got = PreadRetry(fd, buf, want, off_t(at));
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) h = (h ^ std::uint8_t(buf[i])) * 1099511628211ull;
        at += std::uint64_t(got);
    }
    return h;
}

// Reads the line that starts at *offset and moves *offset past its line feed. A carriage
// return before the line feed is dropped. False at the end of the file.
bool ReadLineAt(int fd, std::uint64_t* offset, std::string* line) {
    line->clear();
    char buf[4096];
    bool any = false;
    for (;;) {
        ssize_t got = PreadRetry(fd, buf, sizeof buf, off_t(*offset));
        if (got <= 0) break;
        any = true;
        for (ssize_t i = 0; i < got; ++i) {
            if (buf[i] == '\n') {
                *offset += std::uint64_t(i) + 1;
                if (!line->empty() && line->back() == '\r') line->pop_back();
                return true;
            }
            if (line->size() < kMaxAnswerLine) line->push_back(buf[i]);
        }
        *offset += std::uint64_t(got);
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

struct SavedPosition {
    std::uint64_t offset = 0;
    std::uint64_t prefixHash = 0;
};

SavedPosition ReadPosition(int posFd) {
    char buf[128] = {};
    ssize_t got = PreadRetry(posFd, buf, sizeof buf - 1, 0);
    SavedPosition p;
    unsigned long long offset = 0, hash = 0;
    if (got > 0 && std::sscanf(buf, "%llu %llx", &offset, &hash) == 2) {
        p.offset = offset;
        p.prefixHash = hash;
    }
    return p;
}

void WritePosition(int posFd, const SavedPosition& p) {
    char buf[128];
    int n =
        std::snprintf(buf, sizeof buf, "%llu %016llx\n", static_cast<unsigned long long>(p.offset),
                      static_cast<unsigned long long>(p.prefixHash));
    if (WriteAllAt(posFd, std::string(buf, std::size_t(n)), 0)) {
        int rc = ::ftruncate(posFd, n);
        (void)rc;
    }
}

// The position where the next answer starts: the saved one while the file still begins with the
// lines consumed so far, else 0 (the file is new or was rewritten).
std::uint64_t ValidStart(int answersFd, const SavedPosition& saved) {
    struct stat st {};
    if (::fstat(answersFd, &st) != 0 || saved.offset == 0) return 0;
    if (std::uint64_t(st.st_size) < saved.offset) return 0;
    return HashPrefix(answersFd, saved.offset) == saved.prefixHash ? saved.offset : 0;
}

std::mutex& AnswerMutex() {
    static std::mutex m;
    return m;
}

// Used when the side file cannot be made (a read-only folder): the position then lives in this
// process alone.
struct LocalPosition {
    std::string file;
    std::uint64_t offset = 0;
};
LocalPosition& Local() {
    static LocalPosition p;
    return p;
}

std::optional<std::string> NextFromLocal(const std::string& path, int answersFd) {
    LocalPosition& p = Local();
    if (p.file != path) p = LocalPosition{path, 0};
    std::string line;
    if (!ReadLineAt(answersFd, &p.offset, &line)) return std::nullopt;
    return line;
}

void AppendHex4(std::string* out, unsigned v) {
    static const char* digits = "0123456789abcdef";
    *out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out->push_back(digits[(v >> shift) & 0xF]);
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the byte starts none.
std::size_t Utf8SequenceLength(const std::string& s, std::size_t i) {
    auto b = [&](std::size_t k) { return std::uint8_t(s[k]); };
    std::uint8_t c = b(i);
    std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (len == 0 || c > 0xF4 || i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Reject overlong forms, surrogates and code points past U+10FFFF.
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;
    return len;
}

// A JSON string literal. Valid UTF-8 passes through; a byte that is not part of one becomes
// U+FFFD, so the line always stays valid JSON.
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = std::uint8_t(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                default:
                    if (c < 0x20 || c == 0x7F)
                        AppendHex4(&out, c);
                    else
                        out.push_back(char(c));
            }
            ++i;
            continue;
        }
        std::size_t len = Utf8SequenceLength(s, i);
        if (len == 0) {
            AppendHex4(&out, 0xFFFD);
            ++i;
        } else {
            out.append(s, i, len);
            i += len;
        }
    }
    out += "\"";
    return out;
}

std::string JsonLine(const DialogRecord& r, const std::string& answer) {
    std::string buttons = "[";
    for (std::size_t i = 0; i < r.buttons.size(); ++i) {
        if (i) buttons += ",";
        buttons += JsonString(r.buttons[i]);
    }
    buttons += "]";
    return "{\"kind\":" + JsonString(r.kind) + ",\"caption\":" + JsonString(r.caption) +
           ",\"text\":" + JsonString(r.text) + ",\"icon\":" + JsonString(r.icon) +
           ",\"buttons\":" + buttons + ",\"default\":" + JsonString(r.defaultAnswer) +
           ",\"answer\":" + JsonString(answer) + "}\n";
}

}  // namespace

bool DialogsAutomated() {
    return !EnvValue(kAnswersVar).empty();
}

std::optional<std::string> NextDialogAnswer() {
    const std::string path = EnvValue(kAnswersVar);
    if (path.empty()) return std::nullopt;
    std::lock_guard<std::mutex> guard(AnswerMutex());
    UniqueFd answers(OpenRetry(path, O_RDONLY, 0));
    if (!answers) return std::nullopt;

    UniqueFd pos(OpenRetry(path + ".pos", O_RDWR | O_CREAT, 0600));
    if (!pos || !LockExclusive(pos.get())) return NextFromLocal(path, answers.get());

    SavedPosition saved = ReadPosition(pos.get());
    std::uint64_t offset = ValidStart(answers.get(), saved);
    std::string line;
    if (!ReadLineAt(answers.get(), &offset, &line)) return std::nullopt;
    WritePosition(pos.get(), SavedPosition{offset, HashPrefix(answers.get(), offset)});
    return line;
}

void LogDialog(const DialogRecord& record, const std::string& answer) {
    const std::string path = EnvValue(kLogVar);
    if (path.empty()) return;
    UniqueFd log(OpenRetry(path, O_WRONLY | O_APPEND | O_CREAT, 0600));
    if (!log) return;
    // One write of the whole line under the lock, so lines of several processes never mix.
    if (!LockExclusive(log.get())) return;
    WriteAllAt(log.get(), JsonLine(record, answer), -1);
}

namespace {

std::string Trimmed(const std::string& s) {
    const char* blanks = " \t\r\n";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

bool SameCaption(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(std::uint8_t(a[i])) != std::tolower(std::uint8_t(b[i]))) return false;
    return true;
}

}  // namespace

std::size_t ChooseAutomatedButton(const DialogRecord& record) {
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < record.buttons.size(); ++i)
        if (record.buttons[i] == record.defaultAnswer) chosen = i;
    if (std::optional<std::string> line = NextDialogAnswer()) {
        const std::string wanted = StripAccelerator(Trimmed(*line));
        bool found = false;
        for (std::size_t i = 0; i < record.buttons.size() && !found; ++i)
            if (SameCaption(StripAccelerator(record.buttons[i]), wanted)) chosen = i, found = true;
        if (!found)
            std::fprintf(stderr,
                         "Dialog answer \"%s\" names no button of the box \"%s\"; taking its "
                         "default.\n",
                         line->c_str(), record.caption.c_str());
    }
    LogDialog(record, record.buttons.empty() ? std::string() : record.buttons[chosen]);
    return chosen;
}

std::string StripAccelerator(const std::string& caption) {
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') {
            out.push_back(caption[i]);
        } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
            out.push_back('&');
            ++i;
        }
    }
    return out;
}

}  // namespace plat

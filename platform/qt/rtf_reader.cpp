// A small RTF reader. One pass over the bytes with an explicit stack of group states (no
// recursion), collecting paragraphs of formatted runs; the document is only touched once the
// whole input has been read without error.

#include "platform/rtf.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace plat {
namespace {

// A control word with more letters than this makes the parse fail; the letters are all scanned
// first, so the check sees the full length.
constexpr std::size_t kMaxWordLetters = 32;
// Ten digits at most, so a parameter stays below 10^10 and cannot overflow the long long it is
// built in.
constexpr std::size_t kMaxNumberDigits = 10;
// RTF sizes are in half points: Emit divides by 2.0, so this default shows as 12 pt. \fs without a
// usable value and \plain fall back to it.
constexpr int kDefaultHalfPoints = 24;

// The character formatting a group carries. AddText compares it with == to decide whether text
// joins the last run or starts a new one.
struct CharProps {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = kDefaultHalfPoints;
    int font = -1;  // -1: the document's default font (\deff)
    bool operator==(const CharProps&) const = default;
};

// Where a group's characters go: into the shown text, into the font table's names, or nowhere.
enum class Dest { Text, FontTable, Skip };

// Everything a { } group scopes. OpenGroup pushes a copy of the enclosing state, so a change made
// inside a group ends at its closing brace.
struct GroupState {
    CharProps chr;
    Qt::Alignment align = Qt::AlignLeft;
    int ucSkip = 1;
    Dest dest = Dest::Text;
};

struct Run {
    QString text;
    CharProps chr;
};

// Text up to a \par. Its alignment is refreshed from the group state at each character and again
// at \par.
struct Paragraph {
    std::vector<Run> runs;
    Qt::Alignment align = Qt::AlignLeft;
};

// Windows-1252 for 0x80..0x9F; the rest of the upper half is Latin-1. Unassigned bytes keep
// their value.
char16_t FromCp1252(std::uint8_t b) {
    static constexpr std::array<char16_t, 32> kHigh = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Only 0x80..0x9F go through the table (indexed by b - 0x80). Every other byte maps to the
    // same code point, so 0xE9 gives U+00E9.
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b);
}

// Destinations whose content is never shown.
bool IsSkippedDestination(const std::string& word) {
    // Lookup is by exact, case-sensitive word. A match makes Word mark the current group
    // Dest::Skip.
    static const std::set<std::string> kSkipped = {"pict",
                                                   "info",
                                                   "stylesheet",
                                                   "colortbl",
                                                   "header",
                                                   "headerl",
                                                   "headerr",
                                                   "headerf",
                                                   "footer",
                                                   "footerl",
                                                   "footerr",
                                                   "footerf",
                                                   "footnote",
                                                   "fldinst",
                                                   "object",
                                                   "objdata",
                                                   "listtable",
                                                   "listoverridetable",
                                                   "rsidtbl",
                                                   "revtbl",
                                                   "filetbl",
                                                   "generator",
                                                   "xe",
                                                   "tc",
                                                   "themedata",
                                                   "datastore",
                                                   "latentstyles",
                                                   "private",
                                                   "annotation",
                                                   "atnid",
                                                   "atnauthor",
                                                   "bkmkstart",
                                                   "bkmkend",
                                                   "pgdsctbl",
                                                   "template",
                                                   "nonshppict",
                                                   "userprops",
                                                   "docvar",
                                                   "xmlnstbl",
                                                   "mmathPr",
                                                   "colorschememapping"};
    return kSkipped.count(word) > 0;
}

char16_t NamedCharacter(const std::string& word) {
    static const std::map<std::string, char16_t> kNamed = {
        {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005},   {"line", 0x2028},      {"tab", u'\t'}};
    auto it = kNamed.find(word);
    // 0 means no such name; Word relies on that in its if-test.
    return it == kNamed.end() ? 0 : it->second;
}

// ASCII only: bytes above 0x7F never count as letters.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 makes ControlSequence reject a \' escape.
    return -1;
}

// Parse collects everything first; Emit then writes the collected paragraphs and fonts to a
// document. Emit is meant to follow a successful Parse.
class Parser {
public:
    explicit Parser(std::string_view in) : in_(in) {}
    bool Parse();
    void Emit(QTextDocument* doc) const;
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what);
    bool OpenGroup();
    bool CloseGroup();
    bool ControlSequence();
    bool ControlWord();
    void ControlSymbol(char c);
    void Word(const std::string& word, bool hasParam, long long param);
    bool FormatWord(const std::string& word, bool hasParam, long long param);
    void AddChar(char16_t unit);
    void AddText(char16_t unit);
    void EndFontEntry();
    GroupState& Top() { return stack_.back(); }

    // A view: the bytes must outlive the parser, which ReadRtf ensures by using it only within the
    // call.
    std::string_view in_;
    std::size_t pos_ = 0;
    // Empty before the first { and again after the outermost }, which ends the parse.
    std::vector<GroupState> stack_;
    int pendingSkip_ = 0;     // fallback characters still to drop after \uN
    bool ignorable_ = false;  // \* seen: the next control word opens a skipped destination
    // Font numbers to family names, filled from the font table.
    std::map<int, QString> fonts_;
    int defaultFont_ = -1;
    // The number of the font-table entry whose name is being gathered; -1 when none.
    int fontEntry_ = -1;
    QString fontName_;
    // Starts with one paragraph, so AddText and \par always have a back().
    std::vector<Paragraph> paragraphs_{1};
    std::string error_;
};

bool Parser::Fail(const std::string& what) {
    // pos_ at the time of failure gives the byte offset; returning false lets callers write return
    // Fail(...).
    error_ = what + " at byte " + std::to_string(pos_);
    return false;
}

bool Parser::Parse() {
    std::size_t start = in_.find_first_not_of(" \t\r\n");
    // Leading blanks are allowed. A letter right after "rtf" would make a longer word, so "{\rtfx"
    // is rejected while "{\rtf1" passes.
    if (start == std::string_view::npos || in_.substr(start, 5) != "{\\rtf" ||
        (start + 5 < in_.size() && IsLetter(in_[start + 5]))) {
        error_ = "not rich text: it does not begin with {\\rtf";
        return false;
    }
    // Starts at the '{' so the loop itself opens the outermost group.
    pos_ = start;
    while (pos_ < in_.size()) {
        char c = in_[pos_];
        if (c == '{') {
            if (!OpenGroup()) return false;
        } else if (c == '}') {
            if (!CloseGroup()) return false;
            if (stack_.empty()) return true;  // what follows the outermost group is ignored
        } else if (c == '\\') {
            if (!ControlSequence()) return false;
        } else {
            ++pos_;
            // A tab is kept; other bytes below 0x20, such as CR and LF in the source, are not
            // text.
            if (c == '\t')
                AddChar(u'\t');
            else if (std::uint8_t(c) >= 0x20)
                AddChar(FromCp1252(std::uint8_t(c)));
        }
    }
    // Only reached when the input runs out with groups still open: a closed outermost group
    // returns above.
    return Fail("the text ends inside " + std::to_string(stack_.size()) + " open group(s)");
}

bool Parser::OpenGroup() {
    // Checked before the push, so the stack never exceeds kRtfMaxDepth.
    if (int(stack_.size()) >= kRtfMaxDepth)
        return Fail("groups nest deeper than " + std::to_string(kRtfMaxDepth));
    stack_.push_back(stack_.empty() ? GroupState{} : Top());
    ++pos_;
    pendingSkip_ = 0;
    ignorable_ = false;
    return true;
}

bool Parser::CloseGroup() {
    if (stack_.empty()) return Fail("a } that closes no group");
    // A font entry still owed its ';' is recorded when its group closes, so {\f0 Arial} yields
    // "Arial".
    if (Top().dest == Dest::FontTable) EndFontEntry();
    stack_.pop_back();
    ++pos_;
    pendingSkip_ = 0;
    ignorable_ = false;
    return true;
}

bool Parser::ControlSequence() {
    if (++pos_ >= in_.size()) return Fail("a backslash ends the text");
    char c = in_[pos_];
    if (IsLetter(c)) return ControlWord();
    ++pos_;
    if (c != '\'') {
        ControlSymbol(c);
        return true;
    }
    // A byte missing at the end counts as -1, just like a non-hex digit.
    int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
    int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
    if (hi < 0 || lo < 0) return Fail("a \\' escape without two hex digits");
    pos_ += 2;
    // For example, \'e9 gives hi 14 and lo 9, so byte 0xE9, which maps to U+00E9.
    AddChar(FromCp1252(std::uint8_t(hi * 16 + lo)));
    return true;
}

bool Parser::ControlWord() {
    std::size_t begin = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
    if (pos_ - begin > kMaxWordLetters) return Fail("a control word longer than 32 letters");
    std::string word(in_.substr(begin, pos_ - begin));
    // A minus counts only when a digit follows it; otherwise it stays in the input as text.
    bool negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1]);
    if (negative) ++pos_;
    std::size_t digits = pos_;
    long long value = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
        // Checked before each digit is added, so the eleventh digit fails.
        if (pos_ - digits >= kMaxNumberDigits) return Fail("a number longer than 10 digits");
        value = value * 10 + (in_[pos_++] - '0');
    }
    // This separates \b (no parameter) from \b0.
    bool hasParam = pos_ > digits;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiting blank belongs to the word
    if (word == "bin") {
        // Raw bytes follow; they are skipped wherever they stand.
        if (negative) return Fail("\\bin with a negative length");
        // \bin without a number skips nothing; a length past the end stops at the end of the
        // input.
        std::size_t skip = hasParam ? std::size_t(value) : 0;
        pos_ = skip > in_.size() - pos_ ? in_.size() : pos_ + skip;
        return true;
    }
    Word(word, hasParam, negative ? -value : value);
    return true;
}

void Parser::ControlSymbol(char c) {
    switch (c) {
        case '\\':
        case '{':
        case '}':
            // Escaped braces and backslashes become literal text.
            AddChar(char16_t(c));
            break;
        case '~':
            AddChar(0x00A0);
            break;
        case '_':
            AddChar(0x2011);
            break;
        case '*':
            ignorable_ = true;
            break;
        case '\n':
        case '\r':
            // A backslash before a line break acts as \par.
            Word("par", false, 0);
            break;
        default:
            // \- (optional hyphen) and unknown symbols show nothing but still count as a fallback.
            if (pendingSkip_ > 0) --pendingSkip_;
    }
}

void Parser::Word(const std::string& word, bool hasParam, long long param) {
    if (pendingSkip_ > 0) {
        --pendingSkip_;
        return;
    }
    GroupState& top = Top();
    if (word == "uc") {
        // Values outside 0..16, or no value at all, reset the count to 1.
        top.ucSkip = hasParam && param >= 0 && param <= 16 ? int(param) : 1;
        return;
    }
    if (word == "u" && hasParam) {
        AddChar(param >= -32768 && param <= 65535 ? char16_t(param < 0 ? param + 65536 : param)
                                                  : char16_t(0xFFFD));
        // Set after AddChar, so the character itself is not dropped.
        pendingSkip_ = top.ucSkip;
        return;
    }
    // After \* every word makes the group a skipped destination, except \fonttbl. The setting
    // lasts until the group's } pops it.
    if (ignorable_ || IsSkippedDestination(word)) {
        ignorable_ = false;
        if (word == "fonttbl")
            top.dest = Dest::FontTable;
        else
            top.dest = Dest::Skip;
        return;
    }
    if (word == "fonttbl") {
        top.dest = Dest::FontTable;
        return;
    }
    if (top.dest == Dest::Skip) return;
    // In the font table only \f counts: it closes the previous entry and starts a numbered one,
    // whose name AddChar gathers.
    if (top.dest == Dest::FontTable) {
        if (word == "f") EndFontEntry(), fontEntry_ = int(param);
        return;
    }
    if (word == "deff") {
        defaultFont_ = int(param);
    } else if (word == "par") {
        // The paragraph being closed takes the current alignment, then a fresh one starts.
        paragraphs_.back().align = top.align;
        paragraphs_.emplace_back();
    } else if (char16_t named = NamedCharacter(word)) {
        AddChar(named);
    } else {
        // The result is not used: a word that matches nothing has no effect.
        FormatWord(word, hasParam, param);
    }
}

// Character and paragraph formatting; false when the word is none of them (and is ignored).
bool Parser::FormatWord(const std::string& word, bool hasParam, long long param) {
    GroupState& top = Top();
    // \b and \b1 turn bold on and \b0 turns it off; any other nonzero value also turns it on.
    const bool on = !hasParam || param != 0;
    if (word == "b")
        top.chr.bold = on;
    else if (word == "i")
        top.chr.italic = on;
    else if (word == "ul")
        top.chr.underline = on;
    else if (word == "ulnone")
        top.chr.underline = false;
    else if (word == "fs")
        top.chr.halfPoints =
            hasParam && param > 0 && param <= 3276 ? int(param) : kDefaultHalfPoints;
    else if (word == "f")
        top.chr.font = int(param);
    else if (word == "plain")
        top.chr = CharProps{};
    else if (word == "pard")
        top.align = Qt::AlignLeft;
    else if (word == "ql")
        top.align = Qt::AlignLeft;
    else if (word == "qc")
        top.align = Qt::AlignHCenter;
    else if (word == "qr")
        top.align = Qt::AlignRight;
    else if (word == "qj")
        top.align = Qt::AlignJustify;
    else
        return false;
    return true;
}

// One character of the input: a fallback after \uN is dropped, the rest goes where the group's
// destination says.
void Parser::AddChar(char16_t unit) {
    // The fallback is dropped whatever the destination.
    if (pendingSkip_ > 0) {
        --pendingSkip_;
        return;
    }
    switch (Top().dest) {
        case Dest::Skip:
            return;
        case Dest::FontTable:
            // ';' ends an entry, so "Times New Roman;" records "Times New Roman".
            if (unit == u';')
                EndFontEntry();
            else
                fontName_.append(QChar(unit));
            return;
        case Dest::Text:
            AddText(unit);
            return;
    }
}

void Parser::AddText(char16_t unit) {
    Paragraph& p = paragraphs_.back();
    p.align = Top().align;
    // For example, "a{\b b}c" gives three runs: plain, bold, plain.
    if (p.runs.empty() || !(p.runs.back().chr == Top().chr)) p.runs.push_back({{}, Top().chr});
    p.runs.back().text.append(QChar(unit));
}

void Parser::EndFontEntry() {
    // Names are trimmed. An entry without a number or with an empty name is not recorded, and a
    // later entry with the same number replaces an earlier one.
    if (fontEntry_ >= 0 && !fontName_.trimmed().isEmpty()) fonts_[fontEntry_] = fontName_.trimmed();
    fontEntry_ = -1;
    fontName_.clear();
}

void Parser::Emit(QTextDocument* doc) const {
    // The document's previous content is replaced.
    doc->clear();
    QTextCursor cursor(doc);
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        QTextBlockFormat block;
        block.setAlignment(paragraphs_[i].align);
        // The first paragraph reuses the block the cleared document already has, so no empty block
        // comes first.
        if (i == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        for (const Run& run : paragraphs_[i].runs) {
            QTextCharFormat f;
            f.setFontWeight(run.chr.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(run.chr.italic);
            f.setFontUnderline(run.chr.underline);
            f.setFontPointSize(run.chr.halfPoints / 2.0);
            // A run with font -1 uses \deff. If that number has no table entry, the family is left
            // unset.
            auto font = fonts_.find(run.chr.font >= 0 ? run.chr.font : defaultFont_);
            if (font != fonts_.end()) f.setFontFamilies({font->second});
            cursor.insertText(run.text, f);
        }
    }
}

}  // namespace

// On failure the document is left as it was. error may be null; it is written only when parsing
// fails.
bool ReadRtf(std::string_view rtf, QTextDocument* doc, std::string* error) {
    Parser parser(rtf);
    if (!parser.Parse()) {
        if (error) *error = parser.Error();
        return false;
    }
    parser.Emit(doc);
    return true;
}

}  // namespace plat

// How the client library cuts a message text into the lines the shared buffer carries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "split.h"
#include "tellwick/tellwick.h"

namespace {

using tellwick_impl::SplitMessage;

// One table row: the text, the byte limit passed to SplitMessage and the pieces expected, in
// order; name also becomes the test's suffix.
struct SplitCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::vector<std::string> lines;
};

// Makes gtest print a failing case by its name instead of the raw bytes of its text.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<SplitCase> Cases() {
    const std::string e = "\xC3\xA9";              // é, two bytes
    const std::string euro = "\xE2\x82\xAC";       // €, three bytes
    const std::string smile = "\xF0\x9F\x98\x80";  // four bytes
    // In TwoByteCharacterAcrossTheCutMovesWhole, seven a's plus é make 9 bytes against a limit of
    // 8; byte 8 would hold é's first byte alone, so the expected cut falls after 7 bytes. With
    // five 0x80 bytes there is no character start to back up to, so that cut lands at exactly 8.
    return {
        {"FitsWhole", "abc", 8, {"abc"}},
        {"EmptyTextIsOneEmptyLine", "", 8, {""}},
        {"ExactlyTheLimitStaysWhole", std::string(4094, 'a'), 4094, {std::string(4094, 'a')}},
        {"OneByteOverTheLimitMakesTwoLines",
         std::string(4095, 'a'),
         4094,
         {std::string(4094, 'a'), "a"}},
        {"TwoByteCharacterAcrossTheCutMovesWhole", "aaaaaaa" + e, 8, {"aaaaaaa", e}},
        {"FourByteCharacterAcrossTheCutMovesWhole", "aaaaaa" + smile, 8, {"aaaaaa", smile}},
        {"CharacterEndingAtTheCutStays", "aaaaa" + euro + "b", 8, {"aaaaa" + euro, "b"}},
        {"CrLfPairIsNotSplit", "aaaaaaa\r\nb", 8, {"aaaaaaa", "\r\nb"}},
        {"InvalidUtf8IsCutAtTheLimit",
         "aaaa" + std::string(5, '\x80'),
         8,
         {"aaaa" + std::string(4, '\x80'), "\x80"}},
        {"ZeroByteEndsALine", std::string("a\0b", 3), 8, {"a", "b"}},
        {"TrailingZeroByteLeavesAnEmptyLine", std::string("a\0", 2), 8, {"a", ""}},
        {"LongTextInPiecesOfTheLimit",
         std::string(20, 'x'),
         8,
         {std::string(8, 'x'), std::string(8, 'x'), std::string(4, 'x')}},
    };
}

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, CutsAtCharacterBoundaries) {
    const SplitCase& c = GetParam();
    std::vector<std::string> got;
    // The pieces are copied into strings so the vector compares against the expected lines.
    for (std::string_view piece : SplitMessage(c.text, c.maxBytes)) got.emplace_back(piece);
    EXPECT_EQ(got, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                             return std::string(info.param.name);
                         });

// A long text of mixed one- to four-byte characters comes back whole from its pieces, each
// within the limit and starting on a character's first byte.
TEST(SplitLongText, PiecesJoinToTheTextAndNeverSplitACharacter) {
    const char* chars[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\r\n"};
    std::string text;
    // The index formula mixes the five units in an irregular order, so one- to four-byte
    // characters and CR LF pairs land across the cuts at varying offsets.
    for (int i = 0; text.size() < 20000; ++i) text += chars[(i * 7 + i / 3) % 5];
    std::string joined;
    auto pieces = SplitMessage(text, TELLWICK_MAX_TEXT);
    EXPECT_GE(pieces.size(), 5u);
    for (std::string_view piece : pieces) {
        EXPECT_LE(piece.size(), std::size_t(TELLWICK_MAX_TEXT));
        ASSERT_FALSE(piece.empty());
        // A byte of the form 10xxxxxx is a UTF-8 continuation byte, so a piece starting with one
        // began inside a character.
        EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << "starts mid-character";
        EXPECT_NE(piece.front(), '\n') << "a CR LF pair was split";
        joined += piece;
    }
    EXPECT_EQ(joined, text);
}

}  // namespace

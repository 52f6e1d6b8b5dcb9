// The RTF reader: text, character formatting, paragraphs, escapes and skipped destinations from
// a table of documents, and refusal of malformed input that leaves the document unchanged.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <vector>

#include "platform/rtf.h"

namespace {

// Expected character and block format at the first occurrence of fragment; the defaults describe
// plain 12-point, left-aligned text.
struct Look {
    QString fragment;  // the first occurrence of this text is checked
    bool bold = false;
    bool italic = false;
    // RTF sizes are given in half points, so \fs20 is expected as 10 and \fs32 as 16.
    double points = 12;
    QString family = {};  // empty: not checked
    Qt::Alignment align = Qt::AlignLeft;
};

struct RtfCase {
    const char* name;
    std::string rtf;
    QString text;  // paragraphs joined by "\n"
    std::vector<Look> looks;
};

// toRawText separates blocks with U+2029, which is turned into "\n" so that expected texts can use
// newlines; U+2028 from \line stays as it is.
QString TextOf(const QTextDocument& doc) {
    return doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Google Test uses this overload to print a case by its name instead of dumping its bytes.
void PrintTo(const RtfCase& c, std::ostream* os) {
    *os << c.name;
}

class RtfCases : public ::testing::TestWithParam<RtfCase> {};

// Each document reads to the expected text, and each fragment carries its formatting.
TEST_P(RtfCases, ReadsTextAndFormatting) {
    const RtfCase& c = GetParam();
    QTextDocument doc;
    std::string error;
    // ReadRtf fills doc and, on failure, returns false with the reason in error.
    ASSERT_TRUE(plat::ReadRtf(c.rtf, &doc, &error)) << error;
    const QString text = TextOf(doc);
    EXPECT_EQ(text, c.text) << text.toStdString();
    for (const Look& look : c.looks) {
        // indexOf finds the first match, so a fragment must first appear where its format is being
        // checked.
        const int at = text.indexOf(look.fragment);
        ASSERT_GE(at, 0) << look.fragment.toStdString();
        QTextCursor cursor(&doc);
        // QTextCursor::charFormat gives the format of the character just before the cursor, hence
        // one past the start.
        cursor.setPosition(at + 1);  // the format of the fragment's first character
        const QTextCharFormat f = cursor.charFormat();
        const std::string what = look.fragment.toStdString();
        // Compares the weight with QFont::Bold, since the reader is expected to set exactly that
        // weight.
        EXPECT_EQ(f.fontWeight() == QFont::Bold, look.bold) << what;
        EXPECT_EQ(f.fontItalic(), look.italic) << what;
        EXPECT_DOUBLE_EQ(f.fontPointSize(), look.points) << what;
        if (!look.family.isEmpty()) {
            // first() on an empty list is undefined, so emptiness is asserted first.
            ASSERT_FALSE(f.fontFamilies().toStringList().isEmpty()) << what;
            EXPECT_EQ(f.fontFamilies().toStringList().first(), look.family) << what;
        }
        EXPECT_EQ(cursor.block().blockFormat().alignment(), look.align) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfCases,
    ::testing::Values(
        RtfCase{"Plain", R"({\rtf1\ansi Hello world})", "Hello world", {{"Hello"}}},
        RtfCase{"BoldItalicGroupsAndToggles",
                R"({\rtf1 plain {\b bold} \i italic\i0  back})",
                "plain bold italic back",
                {{"plain"}, {"bold", true}, {"italic", false, true}, {"back"}}},
        RtfCase{
            "FontTableAndSizes",
            R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman Times New Roman;}})"
            R"(\fs20 small \f1\fs32 big\plain  default})",
            "small big default",
            {{"small", false, false, 10, "Arial"},
             {"big", false, false, 16, "Times New Roman"},
             {"default", false, false, 12, "Arial"}}},
        RtfCase{"FontTableWithoutInnerGroups",
                R"({\rtf1{\fonttbl\f0 Courier New;\f1 Arial;}\f1 x})",
                "x",
                {{"x", false, false, 12, "Arial"}}},
        RtfCase{"ParagraphsAndAlignment",
                R"({\rtf1 one\par two\par\pard\qc three\par\pard four})",
                "one\ntwo\nthree\nfour",
                {{"two"}, {"three", false, false, 12, {}, Qt::AlignHCenter}, {"four"}}},
        RtfCase{"Escapes",
                R"({\rtf1 a\\b \{c\} d\'e9\'80\'93\~e})",
                QString::fromUtf8("a\\b {c} d\u00e9\u20ac\u201c\u00a0e"),
                {}},
        RtfCase{"UnicodeWithFallbackSkip",
                R"({\rtf1 x\u8364?y\uc2\u1488\'e0\'e0z\uc0\u945 w\uc1\u-10179?\u-8704?})",
                QString::fromUtf8("x\u20acy\u05d0z\u03b1w\U0001F600"),
                {}},
        RtfCase{"FallbackSkipEndsWithGroup",
                R"({\rtf1 {\uc3\u228 a}b})",
                QString::fromUtf8("\u00e4b"),
                {}},
        RtfCase{"SkippedDestinations",
                R"({\rtf1{\colortbl;\red255\green0\blue0;}{\stylesheet{\s0 Normal;}})"
                R"({\info{\title T}{\author A}}{\*\generator Riched20;}{\*\unknown hidden {\b x}})"
                R"({\pict\wmetafile8 0102ff}shown{\*\bkmkstart mark}})",
                "shown",
                {}},
        RtfCase{"BinaryDataSkipped", std::string("{\\rtf1{\\pict\\bin4 }{}\n}shown}"), "shown", {}},
        RtfCase{"LineTabAndNamedCharacters",
                R"({\rtf1 a\line b\tab c\emdash\bullet\ldblquote q\rdblquote})",
                QString::fromUtf8("a\u2028b\tc\u2014\u2022\u201cq\u201d"),
                {}},
        RtfCase{"LineBreaksInSourceIgnoredBackslashNewlineIsPar",
                std::string("{\\rtf1 ab\r\ncd\\\nef}"),
                "abcd\nef",
                {}},
        RtfCase{
            "EditorOutputWithUnknownWords",
            R"({\rtf1\ansi\ansicpg1252\deff0\nouicompat{\fonttbl{\f0\fnil\fcharset0 Arial;}})"
            "\r\n"
            R"({\*\generator Riched20 10.0;}\viewkind4\uc1\pard\sa200\sl276\slmult1\b\f0\fs24\lang7 )"
            R"(Title\b0\par 1. \b Grant\b0  text\par})",
            "Title\n1. Grant text\n",
            {{"Title", true, false, 12, "Arial"}, {"Grant", true}, {"text"}}},
        RtfCase{"ContentAfterTheDocumentIgnored", R"({\rtf1 x}} trailing {)", "x", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string rtf;
    std::string reason;  // a part of the error text
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class MalformedRtf : public ::testing::TestWithParam<BadCase> {};

// Malformed input is refused with a reason, and the document keeps what it had.
TEST_P(MalformedRtf, RefusedAndDocumentKept) {
    const BadCase& c = GetParam();
    QTextDocument doc;
    // Preset text lets the test show that a refused read neither clears nor partly fills the
    // document.
    doc.setPlainText(QStringLiteral("built-in"));
    std::string error;
    EXPECT_FALSE(plat::ReadRtf(c.rtf, &doc, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("built-in"));
}

// 100000 braces lie far beyond the depth limit, and the 11-digit \fs argument is one digit over
// the limit of 10.
INSTANTIATE_TEST_SUITE_P(
    Rtf, MalformedRtf,
    ::testing::Values(
        BadCase{"Empty", "", "not rich text"},
        BadCase{"PlainText", "Hello {\\rtf1 x}", "not rich text"},
        BadCase{"WrongHeaderWord", "{\\rtfx x}", "not rich text"},
        BadCase{"UnclosedGroup", R"({\rtf1 {\b x})", "ends inside 1 open group"},
        BadCase{"NestingPastTheLimit",
                "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100000, '}') + "}",
                "nest deeper than 200"},
        BadCase{"OverlongControlWord", "{\\rtf1 \\" + std::string(40, 'a') + " x}",
                "longer than 32 letters"},
        BadCase{"OverlongNumber", R"({\rtf1 \fs12345678901 x})", "longer than 10 digits"},
        BadCase{"BadHexEscape", R"({\rtf1 \'zz})", "two hex digits"},
        BadCase{"HexEscapeCutShort", R"({\rtf1 \'e)", "two hex digits"},
        BadCase{"BackslashAtTheEnd", "{\\rtf1 x\\", "backslash ends the text"},
        BadCase{"NegativeBinaryLength", R"({\rtf1 {\pict\bin-5 x}})", "negative length"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nesting up to the limit is fine.
TEST(Rtf, NestingAtTheLimitIsRead) {
    // These inner groups plus the outer \rtf1 group give a depth of exactly kRtfMaxDepth.
    const int inner = plat::kRtfMaxDepth - 1;
    std::string rtf = "{\\rtf1 " + std::string(inner, '{') + "deep" + std::string(inner, '}') + "}";
    QTextDocument doc;
    std::string error;
    ASSERT_TRUE(plat::ReadRtf(rtf, &doc, &error)) << error;
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("deep"));
}

}  // namespace

// InitGoogleTest removes its own flags from argv before QApplication sees them.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery at build time) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // The application object exists for the whole of RUN_ALL_TESTS, so every QTextDocument in the
    // tests is built while it lives.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

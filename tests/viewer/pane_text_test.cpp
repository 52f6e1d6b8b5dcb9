// The pane's byte model: the append and trim rules, characters never split, and the batched
// view updates that keep a widget in step.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "PaneDisplay.h"
#include "PaneText.h"

namespace {

using pane::PaneText;

// The first line of a trimmed pane starts with this text, followed by the count of removed bytes
// (empty when the message itself was cut) and CR LF, as the expected strings below spell out.
const std::string kNotice = "***** System Limitations: Lines hat to be removed: ";

// A pane of exactly `length` bytes (at least 2): lines of about 100 bytes, each ending in CR LF.
std::string Filler(std::size_t length, char c = 'x') {
    // Whole 100-byte lines are added only while more than 101 bytes remain, so the last line
    // always has room for its CR LF: Filler(250) gives two 100-byte lines and then 48 x's plus CR
    // LF.
    std::string s;
    while (length - s.size() > 101) s += std::string(98, c) + "\r\n";
    s += std::string(length - s.size() - 2, c) + "\r\n";
    return s;
}

// One row of the trim table: the text loaded by Replace, the one message added after it, and the
// whole text expected afterwards.
struct TrimCase {
    const char* name;
    std::string pane;
    std::string message;
    std::string expected;
};

std::vector<TrimCase> TrimCases() {
    // fits is 27900 bytes, 2000 below full, so a 100-byte message plus its CR LF still goes in
    // without a notice.
    const std::string fits = Filler(29900 - 2000);
    const std::string full = Filler(29900);
    const std::string m100(100, 'm');
    const std::string m30000(30000, 'L');
    // 30001 bytes in all, of which only the 29949 B's appear in the expected text: the message
    // itself is cut and the pane before it is emptied.
    const std::string m30001 = std::string(29949, 'B') + std::string(52, 'E');
    const std::string k0pane = Filler(27500);  // 27500 - 2449 - 25051 = 0
    return {
        {"MessageThatFitsIsAppendedWithoutNotice", fits, m100, fits + m100 + "\r\n"},
        {"EmptyMessageAppendsEmptyLine", "abc\r\n", "", "abc\r\n\r\n"},
        {"EmptyPaneTakesLineAndBreak", "", "one", "one\r\n"},
        {"TextWithoutFinalBreakGetsBreakBeforeLine", "abc", "def", "abc\r\ndef"},
        {"CrLfInsideMessageStaysAsItIs", "", "one\r\ntwo\rthree\nfour",
         "one\r\ntwo\rthree\nfour\r\n"},
        {"ShortMessageAtThresholdRemovesBlockOf4749", full, m100,
         kNotice + "4749\r\n" + full.substr(4749) + m100 + "\r\n"},
        {"ExactlyThirtyThousandAtThousandRemovesAll", Filler(1000), m30000,
         kNotice + "1000\r\n" + m30000 + "\r\n"},
        {"ExactlyThirtyThousandAtEmptyPaneHasNoNotice", "", m30000, m30000 + "\r\n"},
        {"LongMessageEmptiesPaneAndKeepsItsBeginning", Filler(500), m30001,
         kNotice + "\r\n" + std::string(29949, 'B') + "\r\n"},
        {"CountOfZeroRemovesNothing", k0pane, std::string(2449, 'z'),
         k0pane + std::string(2449, 'z') + "\r\n"},
    };
}

TEST(PaneTextTrim, FollowsTheRuleCaseByCase) {
    for (const TrimCase& c : TrimCases()) {
        SCOPED_TRACE(c.name);
        PaneText p;
        p.Replace(c.pane);
        p.AddMessage(c.message);
        // Lengths are compared first and the content through EXPECT_TRUE, so a mismatch reports
        // two sizes instead of printing texts of some 30000 bytes.
        EXPECT_EQ(p.Text().size(), c.expected.size());
        EXPECT_TRUE(p.Text() == c.expected);
    }
}

TEST(PaneTextTrim, CutInsideLineLeavesRestBelowNotice) {
    // Lines of 50 bytes; the cut of 4749 falls inside a line.
    std::string pane;
    while (pane.size() + 50 <= 29900) pane += std::string(48, 'q') + "\r\n";
    pane += std::string(29900 - pane.size(), 'r');
    PaneText p;
    p.Replace(pane);
    p.AddMessage(std::string(100, 'm'));
    // Only one byte past the notice is checked: the byte at offset 4749 of the old pane must come
    // right after the notice line.
    const std::string expectedTop = kNotice + "4749\r\n" + pane.substr(4749, 1);
    EXPECT_EQ(p.Text().substr(0, expectedTop.size()), expectedTop);
    EXPECT_NE(4749 % 50, 0u);
}

TEST(PaneTextTrim, NeverSplitsMultiByteCharacter) {
    // "€" is three bytes; the plain cut at 4749 falls on its second byte.
    std::string pane = std::string(4748, 'a') + "\xE2\x82\xAC";
    pane += Filler(29900 - pane.size());
    PaneText p;
    p.Replace(pane);
    p.AddMessage(std::string(100, 'm'));
    // The count moves forward to 4751, the end of the three-byte character, so the notice reports
    // 4751 and the kept text starts right after the character.
    const std::string expectedTop = kNotice + "4751\r\n" + pane.substr(4751, 10);
    EXPECT_EQ(p.Text().substr(0, expectedTop.size()), expectedTop);

    // A message longer than 30000 bytes is cut back to a character boundary.
    std::string longMessage;
    while (longMessage.size() < 30001) longMessage += "\xC3\xA9";  // é
    PaneText q;
    q.AddMessage(longMessage);
    // The loop builds 30002 bytes of two-byte pairs; keeping 29949 bytes as in the B case would
    // end on the first byte of a pair, so 29948 are kept.
    EXPECT_EQ(q.Text(), kNotice + "\r\n" + longMessage.substr(0, 29948) + "\r\n");
}

TEST(PaneDisplay, MapsBytesToPositionsAndBack) {
    struct Row {
        const char* name;
        std::string bytes;
        std::u16string shown;
    };
    const Row rows[] = {
        {"CrLfIsOneLineBreak", "a\r\nb", u"a\nb"},
        {"LoneCrAndLfArePictures", "a\rb\nc", u"a\u240Db\u240Ac"},
        {"TabStays", "a\tb", u"a\tb"},
        {"Utf8Decoded", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"AboveBmpTakesTwoPositions", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"InvalidByteIsReplacement",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"OverlongIsTwoReplacements", "\xC0\xAF", u"\uFFFD\uFFFD"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString shown = QString::fromStdU16String(r.shown);
        EXPECT_EQ(pane::ToDisplay(r.bytes), shown);
        EXPECT_EQ(pane::DisplayUnits(r.bytes), std::size_t(shown.size()));
        // Taking the unit count as a position maps back to the full byte length.
        EXPECT_EQ(pane::ByteOffsetOfUnit(r.bytes, std::size_t(shown.size())), r.bytes.size());
        // Several byte sequences are all shown as U+FFFD, so those rows cannot be turned back into
        // their bytes and skip the reverse check.
        if (!shown.contains(QChar(0xFFFD))) {
            EXPECT_EQ(pane::FromDisplay(shown), r.bytes);
        }
    }
    // In a\r\nb€c the CR LF is one unit, so unit 3 (the €) starts at byte 4 and unit 4 (the c) at
    // byte 7, after the €'s three bytes.
    EXPECT_EQ(pane::ByteOffsetOfUnit("a\r\nb\xE2\x82\xAC"
                                     "c",
                                     3),
              4u);
    EXPECT_EQ(pane::ByteOffsetOfUnit("a\r\nb\xE2\x82\xAC"
                                     "c",
                                     4),
              7u);
}

// Applies a view update to a simulated widget text, as MessagePane::Flush does to the widget.
void Apply(const pane::ViewUpdate& u, QString& widget) {
    // A partial update keeps the widget text except its first dropUnits positions, which count
    // UTF-16 units of the shown text and not bytes, and puts head before it and tail after it.
    if (u.replaceAll) {
        widget = pane::ToDisplay(u.tail);
    } else {
        widget =
            pane::ToDisplay(u.head) + widget.mid(qsizetype(u.dropUnits)) + pane::ToDisplay(u.tail);
    }
}

TEST(PaneTextView, TrimBetweenCrAndLfLeavesLoneLfShown) {
    // The cut of 4749 falls between the CR and the LF of a line break.
    const std::string pane = std::string(4748, 'a') + "\r\n" + Filler(29900 - 4750);
    PaneText p;
    p.Replace(pane);
    QString widget;
    // The first update only loads the widget; the second must cover the trim, where the removed
    // bytes end inside a CR LF shown as one line break, and the LF left behind is shown as a
    // picture.
    Apply(p.TakeViewUpdate(), widget);
    p.AddMessage(std::string(100, 'm'));
    EXPECT_EQ(p.Text().substr(0, kNotice.size() + 7), kNotice + "4749\r\n\n");
    Apply(p.TakeViewUpdate(), widget);
    EXPECT_EQ(widget, pane::ToDisplay(p.Text()));
}

// The view updates, applied to a simulated widget text, always give what the bytes show.
TEST(PaneTextView, BatchedUpdatesKeepWidgetInStep) {
    std::mt19937 rng(20261216);
    const std::string pieces[] = {
        "plain", "\r\n", "\r", "\n", "\xE2\x82\xAC", "\xC3\xA9", "\xF0\x9F\x98\x80", "\t", "\xFF"};
    PaneText p;
    QString widget;
    for (int step = 0; step < 4000; ++step) {
        const int action = int(rng() % 100);
        // About 2% of steps clear, 2% reload and 2% add messages of 3000 bytes or more, so the
        // pane is trimmed often while most steps add short messages.
        if (action < 2) {
            p.Clear();
        } else if (action < 4) {
            p.Replace("loaded\r\ntext\r\n");
        } else {
            std::string message;
            const int length = int(rng() % 60) + (action < 6 ? 3000 : 0);
            while (int(message.size()) < length) message += pieces[rng() % std::size(pieces)];
            p.AddMessage(message);
        }
        // Updates pile up over several steps before one is taken, and the last step always takes
        // one so the final state is checked.
        if (rng() % 7 == 0 || step == 3999) {
            Apply(p.TakeViewUpdate(), widget);
            ASSERT_EQ(widget, pane::ToDisplay(p.Text())) << "step " << step;
            // Taking the update leaves nothing pending for the widget.
            ASSERT_FALSE(p.ViewDirty());
        }
    }
}

}  // namespace

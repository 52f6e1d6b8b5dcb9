// The pane bound to a real QPlainTextEdit: batched appends show exactly the bytes, the user's
// edits land in the bytes, and an edit sees every message added before it.

#include <random>

#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "MessagePane.h"
#include "PaneDisplay.h"

namespace {

struct PaneFixture : ::testing::Test {
    PaneFixture() : editor(new QPlainTextEdit), pane(new MessagePane(editor)) {
        editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        editor->resize(400, 300);
        editor->show();
    }
    ~PaneFixture() override { delete editor; }

    QString Shown() const { return editor->toPlainText(); }
    QString Expected() const { return pane::ToDisplay(pane->Text()); }

    QPlainTextEdit* editor;
    MessagePane* pane;
};

TEST_F(PaneFixture, WidgetShowsExactlyTheBytesAfterEveryBatch) {
    std::mt19937 rng(4);
    const std::string pieces[] = {"trace ",           "\r\n", "\r", "\n", "\xE2\x82\xAC",
                                  "\xF0\x9F\x98\x80", "\xFF", "\t"};
    for (int step = 0; step < 3000; ++step) {
        const int action = int(rng() % 200);
        if (action == 0) {
            pane->Clear();
        } else if (action == 1) {
            pane->Replace("loaded\r\n");
        } else {
            std::string message;
            const int length = int(rng() % 120) + (action < 4 ? 5000 : 0);
            while (int(message.size()) < length) message += pieces[rng() % std::size(pieces)];
            pane->AddMessage(message);
        }
        if (rng() % 25 == 0) {
            pane->Flush();
            ASSERT_EQ(Shown(), Expected()) << "step " << step;
            ASSERT_EQ(editor->document()->characterCount() - 1,
                      int(pane::DisplayUnits(pane->Text())));
        }
    }
    pane->Flush();
    EXPECT_EQ(Shown(), Expected());
    EXPECT_EQ(editor->textCursor().position(), editor->document()->characterCount() - 1)
        << "after an append the caret stands at the end";
}

TEST_F(PaneFixture, UserEditsChangeOnlyTheBytesTheyTouch) {
    // A lone CR, an invalid byte and no final line break survive edits elsewhere.
    pane->Replace("a\rb\r\nc\xFF");
    pane->Flush();
    EXPECT_EQ(editor->textCursor().position(), 0) << "after a load the caret is at the start";
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "XY");
    EXPECT_EQ(pane->Text(), "a\rb\r\nc\xFFXY");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(pane->Text(), "a\rb\r\nc\xFFXY\r\n");
    QTextCursor c = editor->textCursor();
    c.setPosition(1);
    editor->setTextCursor(c);
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(pane->Text(), "\rb\r\nc\xFFXY\r\n");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(pane->Text(), "\t\rb\r\nc\xFFXY\r\n");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(pane->Text(), "");
    EXPECT_EQ(Shown(), Expected());
}

TEST_F(PaneFixture, EditSeesEveryMessageAddedBeforeIt) {
    pane->AddMessage("first");
    pane->Flush();
    pane->AddMessage("second");
    pane->AddMessage("third");
    // No flush: the key press itself brings the widget up to date before it is handled.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "typed");
    EXPECT_EQ(pane->Text(), "first\r\nsecond\r\nthird\r\ntyped");
    EXPECT_EQ(Shown(), Expected());
    // The appended text is not the user's edit: Undo takes back only the typing.
    editor->undo();
    EXPECT_EQ(pane->Text(), "first\r\nsecond\r\nthird\r\n");
}

}  // namespace

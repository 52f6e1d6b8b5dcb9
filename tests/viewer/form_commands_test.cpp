// frmDebug's commands driven in-process: toolbar buttons, the context menu and the keys.

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "form_fixture.h"

namespace {

using testing_support::ReadAll;
using testing_support::WriteAll;

// The save dialog's answer "out" has no extension: the export writes out.txt and replaces its
// older, longer content whole, with no tail left over and no confirmation box.
TEST_F(FormTest, ExportAddsTxtAndReplacesWithoutQuestion) {
    WriteAll(dir / "out.txt", "older and longer content");
    // Each answer line is taken by one dialog; here the only dialog is the save dialog.
    Open(dir / "out" + "\n");
    form->ClearMessages();
    form->AddMessage("exported");
    QTest::mouseClick(form->pbSave, Qt::LeftButton);
    EXPECT_EQ(ReadAll(dir / "out.txt"), "exported\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    const std::string box = Dialogs();
    EXPECT_NE(box.find("\"kind\":\"save\""), std::string::npos) << box;
    EXPECT_NE(box.find("\"caption\":\"Save\""), std::string::npos) << box;
    EXPECT_EQ(box.find("\"kind\":\"message\""), std::string::npos) << "no question asked";
    // Export writes a copy only and does not change LogFileName.
    EXPECT_EQ(form->LogFileName, log) << "Export leaves the log file alone";
}

TEST_F(FormTest, CancelledDialogsLeavePaneAndStayOnTop) {
    WriteAll(dir / "in.txt", "imported\r\n");
    // The two empty answer lines cancel the open dialog and the export dialog; the third answer is
    // taken by the import.
    Open("\n\n" + dir / "in.txt" + "\n");
    // Stay-on-top is on at the start, as Floating is "1" on a fresh key.
    ASSERT_TRUE(form->cbFloat->isChecked());
    form->AddMessage("kept");
    const std::string before = Pane();
    // Cancelling keeps both the check box and the topmost window; the menu paths are checked as
    // well as the button.
    form->pbOpenClick();  // cancelled
    EXPECT_EQ(Pane(), before);
    EXPECT_TRUE(form->cbFloat->isChecked());
    EXPECT_TRUE(form->IsTopmost());
    form->mnuExport->trigger();  // cancelled
    EXPECT_TRUE(form->IsTopmost());
    form->mnuImport->trigger();
    EXPECT_EQ(Pane(), "imported\r\n");
    EXPECT_TRUE(form->IsTopmost());
    const std::string box = Dialogs();
    EXPECT_NE(box.find("\"caption\":\"Open\""), std::string::npos) << box;
}

// The answer "OK" closes the error box that follows the failed export.
TEST_F(FormTest, FailedExportShowsErrorAndLeavesStayOnTopOff) {
    const std::string bad = dir / "missing/out.txt";
    Open(bad + "\nOK\n");
    form->AddMessage("text");
    form->pbSaveClick();
    EXPECT_NE(Dialogs().find("Cannot create file " + bad + "."), std::string::npos) << Dialogs();
    // After the failed export, stay-on-top is off in both the check box and the window.
    EXPECT_FALSE(form->cbFloat->isChecked());
    EXPECT_FALSE(form->IsTopmost());
    EXPECT_EQ(Pane(), "text\r\n");
}

TEST_F(FormTest, MarkAddsEqualLinesAlsoWithDebugOutputOff) {
    Open();
    form->cbDebugOutput->setChecked(false);
    // Two marks within one second; tried again should the clock pass a second between them.
    for (int attempt = 0; attempt < 3; ++attempt) {
        form->ClearMessages();
        form->pbMarkClick();
        // One mark comes from the handler and one from a mouse click, so both paths must give the
        // same line.
        QTest::mouseClick(form->pbMark, Qt::LeftButton);
        const std::string text = Pane();
        const std::size_t half = text.size() / 2;
        if (text.substr(0, half) == text.substr(half)) break;
    }
    const std::string text = Pane();
    const std::string line = text.substr(0, text.size() / 2);
    EXPECT_EQ(text, line + line);
    EXPECT_EQ(line.rfind("*** (MARKED AT ", 0), 0u) << line;
    EXPECT_NE(line.find(")*** *** *** *** *** *** **** *** ***\r\n"), std::string::npos) << line;
}

TEST_F(FormTest, MenuOpeningRefreshesMarksAndClipboardItems) {
    Open();
    form->cbLogConnect->setChecked(false);
    form->cbFloat->setChecked(false);
    form->cbToolbar->setChecked(false);
    // The LogConnect box writes the key as soon as it changes, without waiting for a close.
    EXPECT_EQ(ReadRegString(product::kProductKey, "LogConnect", ""), "0") << "stored at once";
    // With an empty clipboard and no selection, the popup disables Cut, Copy and Paste; the check
    // marks are read from the boxes at that moment.
    QApplication::clipboard()->clear();
    form->AddMessage("some text");
    form->PopupMenu1->popup(QPoint(10, 10));
    EXPECT_FALSE(form->mnuFloat->isChecked());
    EXPECT_FALSE(form->mnuToolbar->isChecked());
    EXPECT_TRUE(form->mnuDebugOutput->isChecked());
    EXPECT_FALSE(form->mnuLogConnect->isChecked());
    EXPECT_FALSE(form->mnuCut->isEnabled());
    EXPECT_FALSE(form->mnuCopy->isEnabled());
    EXPECT_FALSE(form->mnuPaste->isEnabled());
    form->PopupMenu1->hide();

    // The items stay disabled until the menu opens again; the handlers (and keys) act anyway.
    form->mnuSelectAll->trigger();
    EXPECT_FALSE(form->mnuCopy->isEnabled());
    form->mnuCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("some text\n"));
    // With a selection and text on the clipboard, opening the menu again enables all three items.
    form->PopupMenu1->popup(QPoint(10, 10));
    EXPECT_TRUE(form->mnuCut->isEnabled());
    EXPECT_TRUE(form->mnuCopy->isEnabled());
    EXPECT_TRUE(form->mnuPaste->isEnabled());
    form->PopupMenu1->hide();

    // The menu's Toolbar item brings the toolbar back and checks its box.
    form->mnuToolbar->trigger();
    EXPECT_FALSE(form->plToolbar->isHidden());
    EXPECT_TRUE(form->cbToolbar->isChecked());
    form->mnuLogConnect->trigger();
    EXPECT_TRUE(form->cbLogConnect->isChecked());
    EXPECT_EQ(ReadRegString(product::kProductKey, "LogConnect", ""), "1");
    form->mnuDebugOutput->trigger();
    EXPECT_FALSE(form->cbDebugOutput->isChecked());
    form->mnuFloat->trigger();
    EXPECT_TRUE(form->IsTopmost());
}

TEST_F(FormTest, PaneKeys) {
    Open();
    // The window must be active for the focus changes and key clicks below to reach the widgets.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->AddMessage("line");

    // Ctrl+Del on a check box does nothing; in the pane it clears.
    form->cbFloat->setFocus();
    QTest::keyClick(form->cbFloat, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Pane(), "line\r\n");
    form->Messages->setFocus();
    QTest::keyClick(form->Messages, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Pane(), "");

    // Tab goes into the pane as a character.
    QTest::keyClick(form->Messages, Qt::Key_Tab);
    EXPECT_EQ(Pane(), "\t");

    // Ctrl+A, Ctrl+X, Ctrl+V act on the present selection and clipboard.
    QTest::keyClicks(form->Messages, "abc");
    QTest::keyClick(form->Messages, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Messages, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Pane(), "");
    QTest::keyClick(form->Messages, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(form->Messages, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Pane(), "\tabc\tabc");

    // A button's access key works with the toolbar hidden.
    form->cbToolbar->setChecked(false);
    EXPECT_TRUE(form->plToolbar->isHidden());
    QTest::keyClick(form->Messages, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(Pane(), "");
}

}  // namespace

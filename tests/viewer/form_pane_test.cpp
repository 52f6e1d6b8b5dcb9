// frmDebug's pane operations and client-message handlers, in-process.

#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <filesystem>

#include <QCheckBox>

#include "PaneFiles.h"
#include "form_fixture.h"

namespace {

using testing_support::ReadAll;
using testing_support::WriteAll;

// Turns only the ASCII letters a to z into capitals, as in SetLogFile's error line; every other
// byte is left as it is.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// With debug output off, each client message returns 0 and changes nothing: not the pane,
// LogFileName, the log or any file.
TEST_F(FormTest, DebugOutputOffIgnoresEveryClientMessage) {
    WriteAll(log, "kept\r\n");
    Open();
    const std::string other = dir / "other.txt";
    WriteAll(other, "other\r\n");
    form->cbDebugOutput->setChecked(false);
    EXPECT_EQ(Deliver(product::WM_DEBUG_PRINT, "x"), 0);
    EXPECT_EQ(Deliver(product::WM_DEBUG_LOAD, other), 0);
    EXPECT_EQ(Deliver(product::WM_DEBUG_SAVE, dir / "saved.txt"), 0);
    EXPECT_EQ(Deliver(product::WM_DEBUG_SETLOG, other), 0);
    EXPECT_EQ(Deliver(product::WM_DEBUG_CLEAR), 0);
    EXPECT_EQ(Pane(), "kept\r\n");
    EXPECT_EQ(form->LogFileName, log);
    EXPECT_FALSE(std::filesystem::exists(dir / "saved.txt"));
    EXPECT_EQ(ReadAll(log), "kept\r\n");

    // Once the box is on again, the same print reaches the pane at once.
    form->cbDebugOutput->setChecked(true);
    EXPECT_EQ(Deliver(product::WM_DEBUG_PRINT, "x"), 0);
    EXPECT_EQ(Pane(), "kept\r\nx\r\n");
}

TEST_F(FormTest, SetLogFileCases) {
    struct Row {
        const char* name;
        std::string path;
        std::string existing;  // content of an existing file at path; "-" none
        bool readOnly;
        // switches tells whether LogFileName moves to path; when it does, the old log receives the
        // pane before the switch.
        bool switches;
        std::string paneAfter;
    };
    const std::string start = "pane\r\n";
    const Row rows[] = {
        {"NewFileInExistingFolder", dir / "new.txt", "-", false, true, start},
        {"ExistingFileIsLoaded", dir / "existing.txt", "theirs\r\n", false, true, "theirs\r\n"},
        {"MissingFolder", dir / "nope/a.txt", "-", false, false,
         start + "Error: Cannot set LogFile to \"" + Upper(dir / "nope/a.txt") + "\"\r\n"},
        {"WriteProtectedFile", dir / "ro.txt", "ro\r\n", true, false,
         start + "Error: Cannot set LogFile to \"" + Upper(dir / "ro.txt") + "\"\r\n"},
        {"EmptyPath", "", "-", false, false, start + "Error: Cannot set LogFile to \"\"\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row resets the old log, so its content shows whether the switch saved the pane into
        // it.
        WriteAll(log, "old log\r\n");
        if (r.existing != "-") WriteAll(r.path, r.existing);
        // Mode 0444 write-protects the file; the mode is set back at the end of the row.
        if (r.readOnly) chmod(r.path.c_str(), 0444);
        Open();
        form->ClearMessages();
        form->AddMessage("pane");
        form->SetLogFile(r.path);
        EXPECT_EQ(Pane(), r.paneAfter);
        EXPECT_EQ(form->LogFileName, r.switches ? r.path : log);
        EXPECT_EQ(ReadAll(log), r.switches ? start : "old log\r\n");
        // SetLogFile itself creates no file at a new path.
        if (r.existing == "-") {
            EXPECT_FALSE(std::filesystem::exists(r.path)) << "nothing made before the next save";
        } else {
            EXPECT_EQ(ReadAll(r.path), r.existing);
        }
        // The form is destroyed and its "MSG_PARAM" buffer freed, so the next row's Open starts
        // with no buffer left recorded.
        form.reset();
        FreeSharedBuffer("MSG_PARAM");
        if (r.readOnly) chmod(r.path.c_str(), 0644);
    }
}

TEST_F(FormTest, LoadAndSaveKeepEveryByte) {
    std::string bytes;
    // All 254 byte values other than CR and LF, plus multi-byte UTF-8 sequences and a last line
    // with no break, must come back unchanged through a load and a save.
    for (int c = 0; c < 256; ++c)
        if (c != '\r' && c != '\n') bytes += char(c);
    bytes += "\r\n\xE2\x82\xAC\xF0\x9F\x98\x80 end\r\nno final break";
    WriteAll(log, bytes);
    Open();
    EXPECT_EQ(Pane(), bytes);
    form->SaveMessages(dir / "copy.txt");
    EXPECT_TRUE(ReadAll(dir / "copy.txt") == bytes);

    // Line ends of every kind come in as CR LF; the next save writes them so.
    WriteAll(dir / "mixed.txt", "a\nb\rc\r\nd\n\re");
    form->LoadMessages(dir / "mixed.txt");
    EXPECT_EQ(Pane(), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    // A missing file leaves the pane as it was, while an empty file empties it, both in the text
    // and in the widget after Flush.
    form->LoadMessages(dir / "absent.txt");
    EXPECT_EQ(Pane(), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    WriteAll(dir / "empty.txt", "");
    form->LoadMessages(dir / "empty.txt");
    EXPECT_EQ(Pane(), "");
    EXPECT_EQ(Shown(), "");
}

// One byte over kMaxLoadBytes is refused with a box and the pane keeps its text; exactly
// kMaxLoadBytes loads in full.
TEST_F(FormTest, FileTooLargeIsRefusedAndPaneKeepsItsText) {
    Open();
    form->AddMessage("before");
    const std::string big = dir / "big.txt";
    WriteAll(big, std::string(kMaxLoadBytes + 1, 'b'));
    EXPECT_EQ(Deliver(product::WM_DEBUG_LOAD, big), 0);
    EXPECT_EQ(Pane(), "before\r\n");
    const std::string box = Dialogs();
    EXPECT_NE(box.find("Cannot load file " + big + ": it is larger than 4 MB"), std::string::npos)
        << box;

    // The largest file accepted loads whole.
    WriteAll(big, std::string(kMaxLoadBytes, 'b'));
    form->LoadMessages(big);
    EXPECT_EQ(Pane().size(), kMaxLoadBytes);
}

TEST_F(FormTest, LockedFileRaisesOpenAndCreateErrors) {
    Open();
    form->AddMessage("text");
    const std::string locked = dir / "locked.txt";
    WriteAll(locked, "theirs\r\n");
    const int fd = open(locked.c_str(), O_RDWR);
    // LOCK_NB makes the assertion fail at once instead of waiting if the lock cannot be taken.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    Deliver(product::WM_DEBUG_LOAD, locked);
    Deliver(product::WM_DEBUG_SAVE, locked);
    close(fd);
    const std::string box = Dialogs();
    // Under the exclusive lock, the load reports "Cannot open" and the save reports "Cannot
    // create", and the locked file keeps its content.
    EXPECT_NE(box.find("Cannot open file " + locked + "."), std::string::npos) << box;
    EXPECT_NE(box.find("Cannot create file " + locked + "."), std::string::npos) << box;
    EXPECT_EQ(Pane(), "text\r\n");
    EXPECT_EQ(ReadAll(locked), "theirs\r\n");
}

// CanWriteFile answers true for a new name and for a writable existing file, and false for a
// read-only file, a missing folder and a folder; the probe creates nothing and changes no content.
TEST(CanWriteFile, LeavesNothingBehindAndChangesNothing) {
    testing_support::TempDir dir;
    WriteAll(dir / "exists.txt", "content");
    WriteAll(dir / "ro.txt", "ro");
    chmod((dir / "ro.txt").c_str(), 0444);
    struct Row {
        const char* name;
        std::string path;
        bool expected;
    } rows[] = {
        {"NewName", dir / "new.txt", true},      {"ExistingFile", dir / "exists.txt", true},
        {"ReadOnlyFile", dir / "ro.txt", false}, {"MissingFolder", dir / "missing/x.txt", false},
        {"Folder", dir.path(), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CanWriteFile(r.path), r.expected);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
    EXPECT_EQ(ReadAll(dir / "exists.txt"), "content");
    EXPECT_EQ(ReadAll(dir / "ro.txt"), "ro");
}

}  // namespace

namespace {

TEST_F(FormTest, LogOffQueryRunsCloseStepsAndKeepsWindowOpen) {
    Open();
    form->AddMessage("before log-off");
    // The log-off query answers 1, saves the pane to the log and LogFile to the key, yet the
    // window stays Running and visible.
    EXPECT_EQ(form->WndProc(plat::WM_QUERYENDSESSION, 0, 0), std::optional<std::int64_t>(1));
    EXPECT_EQ(ReadAll(log), "before log-off\r\n");
    EXPECT_EQ(ReadRegString(product::kProductKey, "LogFile", ""), log);
    EXPECT_EQ(form->state(), TfrmDebug::State::Running);
    EXPECT_TRUE(form->isVisible());
    // The buffer is gone: a print now finds an empty text.
    EXPECT_EQ(SharedBufferList->Count(), 0);
    form->WndProc(product::WM_DEBUG_PRINT, 0, 0);
    EXPECT_EQ(Pane(), "before log-off\r\n\r\n");
}

TEST_F(FormTest, MinimiseFromTitleBarKeepsStateAndPlacementOfBefore) {
    Open();
    form->move(30, 40);
    form->setWindowState(Qt::WindowMaximized);
    form->setWindowState(Qt::WindowMinimized);
    // Minimising from maximised still stores WindowState "2".
    form->SaveSettings();
    EXPECT_EQ(ReadRegString(product::kProductKey, "WindowState", ""), "2");

    form->setWindowState(Qt::WindowNoState);
    form->move(50, 60);
    // The frame is read before minimising; the stored Left, Top and Width must equal this normal
    // frame, and WindowState is stored as "0".
    const QRect frame = form->frameGeometry();
    form->setWindowState(Qt::WindowMinimized);
    form->SaveSettings();
    EXPECT_EQ(ReadRegString(product::kProductKey, "WindowState", ""), "0");
    EXPECT_EQ(ReadRegString(product::kProductKey, "Left", ""), std::to_string(frame.x()));
    EXPECT_EQ(ReadRegString(product::kProductKey, "Top", ""), std::to_string(frame.y()));
    EXPECT_EQ(ReadRegString(product::kProductKey, "Width", ""), std::to_string(frame.width()));
}

}  // namespace
